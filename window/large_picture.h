#pragma once

#include <QImage>
#include <QTimer>
#include <QWidget>
#include <functional>

/// The picture for the projector: the picture as the form shows it, scaled by
/// the largest whole factor that fits (nearest neighbour, so every cell keeps
/// sharp edges), centred on black. It follows the run 30 times a second
/// while it shows.
class TLargePicture : public QWidget {
 public:
  /// `shown` gives the picture as the form shows it now.
  explicit TLargePicture(std::function<QImage()> shown, QWidget* parent = nullptr);

  /// Takes the picture shown now, if visible.
  void Refresh();
  /// The whole factor the picture is drawn at.
  int Factor() const;
  /// The picture drawn, as last taken.
  const QImage& Picture() const { return Taken; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::function<QImage()> Shown;
  QImage Taken;
  QTimer Following;
};
