#pragma once

#include <QElapsedTimer>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <cstdint>
#include <functional>

#include "calm_rule.h"

class QWidget;
class TMovePlate;

/// Keeps the picture from flashing by TCalmRule: while the map alternates
/// between two states, a new picture at most three times a second. It
/// changes only what is shown, never the run.
class TCalmPicture : public QObject {
 public:
  explicit TCalmPicture(const TMovePlate& plate);

  /// Shows the picture calmly from now on, or every tick again.
  void SetCalm(bool calm);
  bool Calm() const { return IsCalm; }
  /// True while the map alternates between two states.
  bool Alternating() const { return Rule.Alternating(); }

  /// Follows the form's picture widget (made anew at each setup).
  void Watch(QWidget* picture);
  /// A setup was done: nothing alternates yet.
  void SetUp();
  /// A tick was done: tells alternation, and holds the picture while it lasts.
  void Ticked();

  /// The picture as shown now: the one held while calm, else the form's.
  QImage Shown() const;

  /// Told once when flashing starts while the picture is not calm.
  std::function<void()> OnFlashing;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QImage Live() const;

  const TMovePlate& Plate;
  QPointer<QWidget> Picture;
  bool IsCalm = false;
  bool Told = false;
  TCalmRule Rule;
  QImage Held;  ///< shown while calm and alternating
  QElapsedTimer Clock;
};
