#pragma once

#include <QElapsedTimer>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <cstdint>
#include <functional>

class QWidget;
class TMovePlate;

/// Keeps the picture from flashing. Below scale 1 every cell may change
/// market at every tick, so that the map alternates between two states and
/// the picture flashes at the screen's rate. The calm picture tells such
/// alternation from the cells' markets (the map two ticks ago is the map
/// now, and the last tick's differs) and, while it lasts, shows a new picture
/// at most three times a second; a map that stops alternating shows every
/// tick again. It changes only what is shown, never the run.
class TCalmPicture : public QObject {
 public:
  explicit TCalmPicture(const TMovePlate& plate);

  /// Shows the picture calmly from now on, or every tick again.
  void SetCalm(bool calm);
  bool Calm() const { return IsCalm; }
  /// True while the map alternates between two states.
  bool Alternating() const { return Flips >= kFlipsToTell; }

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

  /// The fewest ticks in a row that alternate before the map counts as
  /// alternating, and the least time between two pictures shown calmly.
  static constexpr int kFlipsToTell = 4;
  static constexpr qint64 kCalmMs = 334;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QImage Live() const;

  const TMovePlate& Plate;
  QPointer<QWidget> Picture;
  bool IsCalm = false;
  bool Told = false;
  std::uint64_t Before = 0;  ///< the map's hash two ticks ago
  std::uint64_t Last = 0;    ///< and one tick ago
  int Flips = 0;             ///< ticks in a row that went back to the map before the last
  QImage Held;               ///< shown while calm and alternating
  QElapsedTimer SinceHeld;
};
