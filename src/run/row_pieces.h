#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "result.h"
#include "run_schedule.h"
#include "run_ticks.h"

/// A run's rows as tomvelar-batch --schedule writes them (the header first),
/// made a piece at a time, so that a save can write them while they are
/// computed and hold no more than a piece: the page's Save data.
class TRowPieces {
 public:
  /// The rows of `ticks` ticks of the schedule's run, every `every`-th tick
  /// and the last; the reason when the run cannot be set up.
  static TResult<std::unique_ptr<TRowPieces>> Open(const TRunSchedule& schedule, int ticks,
                                                   int every, TTickRows kind);

  /// The next piece: the rows of whole ticks, at least `bytes` long unless
  /// the run ends or `budget` has passed first. Good until the next call;
  /// empty once the run is over.
  std::string_view Next(std::size_t bytes, std::chrono::steady_clock::duration budget);
  /// True when every row has been given.
  bool Finished() const { return Over && Handed; }
  /// Ticks run so far, and in all.
  int TicksDone() const { return Ticker->TicksDone(); }
  int TicksInAll() const { return Ticker->TicksInAll(); }

 private:
  TRowPieces(TRunWorld run, std::vector<TScheduledChange> changes, int ticks, int every,
             TTickRows kind);

  TRunWorld Run;
  std::vector<TScheduledChange> Changes;
  std::optional<TRunTicker> Ticker;  // over Run and Changes, which stay put
  TTickRows Kind;
  std::string Piece;
  bool Handed = false;  // Piece was given out
  bool Over = false;    // every tick has run
};
