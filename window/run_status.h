#pragma once

#include <QElapsedTimer>
#include <array>
#include <cstddef>
#include <cstdint>

#include "run_speeds.h"
#include "tick_rate.h"

class QLabel;
class QStatusBar;
class TMovePlate;
class TFormReplay;
class TFormSettling;

/// The status bar's account of the run: the last tick's number, the ticks
/// per second measured from tick to tick, the markets with customers, the
/// seed of the setup, while a run file is replayed its changes to come, and
/// once known where the world has settled.
class TRunStatus {
 public:
  TRunStatus(QStatusBar& bar, const TMovePlate& plate, const TFormReplay& replay,
             const TFormSettling& settling);

  /// Brings the fields up to date.
  void Refresh();
  /// Counts a tick for the rate.
  void Ticked();
  /// Measures the rate anew (after a setup, a start, a stop, another speed).
  void Restart();

  QLabel* TickField() const { return TickText; }
  QLabel* RateField() const { return RateText; }
  QLabel* MarketsField() const { return MarketsText; }
  QLabel* SeedField() const { return SeedText; }
  QLabel* ReplayField() const { return ReplayText; }
  QLabel* SettledField() const { return SettledText; }

 private:
  const TMovePlate& Plate;
  const TFormReplay& Replaying;
  const TFormSettling& Settling;
  QLabel* TickText = nullptr;
  QLabel* RateText = nullptr;
  QLabel* MarketsText = nullptr;
  QLabel* SeedText = nullptr;
  QLabel* ReplayText = nullptr;
  QLabel* SettledText = nullptr;
  /// Ticks per second are measured over stretches of at least this.
  static constexpr int kRateMs = 500;
  QElapsedTimer Clock;  ///< when the ticks were done
  TTickRate Rate{std::int64_t{kRateMs} * 1000000};
};
