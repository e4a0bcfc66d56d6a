#pragma once

#include <QImage>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>

/// The picture for the projector, a window of its own: the picture as the
/// form shows it, scaled by the largest whole factor that fits (nearest
/// neighbour, so every cell keeps sharp edges), centred on black, with a
/// caption below for the audience (the tick and the settings). It opens
/// whole at the largest factor its screen allows; F11 or a double click
/// fills the screen, Escape leaves it. It follows the run 30 times a second
/// while it shows.
class TLargePicture : public QWidget {
 public:
  /// `shown` gives the picture as the form shows it now, `caption` its caption.
  TLargePicture(std::function<QImage()> shown, std::function<QString()> caption,
                QWidget* parent = nullptr);

  /// Shows the window at the largest whole factor its screen allows.
  void Open();
  /// Takes the picture shown now, if visible.
  void Refresh();
  /// The whole factor the picture is drawn at.
  int Factor() const;
  /// The largest whole factor at which the picture and its caption fit in `room`.
  int FactorFor(QSize room) const;
  /// The picture drawn, as last taken, and where it was drawn.
  const QImage& Picture() const { return Taken; }
  QRect PictureRect() const;
  QString Caption() const { return CaptionText; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  /// The caption's height at the current font.
  int CaptionHeight() const;
  void ToggleFullScreen();

  std::function<QImage()> Shown;
  std::function<QString()> Captioned;
  QImage Taken;
  QString CaptionText;
  QTimer Following;
};
