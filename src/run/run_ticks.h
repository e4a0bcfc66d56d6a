#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "market_stats.h"
#include "run_schedule.h"
#include "run_settings.h"
#include "settling.h"

/// What each tick of a run writes: one row per market, or one summary row.
enum class TTickRows { Markets, Summary };

/// Whether tick `t` (0 to `ticks` - 1) of a run writes rows when rows are
/// asked for every `every`-th tick: ticks 0, every, 2 every, ... and the last.
constexpr bool WritesTick(int t, int ticks, int every) { return t % every == 0 || t == ticks - 1; }

/// How many of a run's `ticks` ticks write rows (WritesTick).
constexpr std::uint64_t WrittenTicks(int ticks, int every) {
  if (ticks <= 0) return 0;
  const auto last = static_cast<std::uint64_t>(ticks - 1);
  const auto step = static_cast<std::uint64_t>(every);
  return last / step + 1 + (last % step != 0 ? 1 : 0);
}

/// A run ticked one tick at a time, `ticks` ticks in all, with the changes
/// of its schedule made before the ticks they name (run.Params then holds
/// what the next tick reads). Every run without a form ticks through here,
/// drawing nothing: whole (TickRun) or a piece at a time, as a save that is
/// written while it is computed.
class TRunTicker {
 public:
  /// The run and the changes must outlive the ticker (the runs of a sweep
  /// share one copy of them).
  TRunTicker(TRunWorld& run, std::span<const TScheduledChange> changes, int ticks, int every);

  /// Watches where the run, fresh from its setup, ends up (settling.h),
  /// keeping the latest states within `budget` bytes; with `untilSettled`,
  /// the run ends once that is known and no change of its schedule is left
  /// to come (at most `ticks` ticks all the same).
  void WatchSettling(bool untilSettled, std::size_t budget = TSettling::kBudget);
  /// One tick more; false when all `ticks` have run, or the run has settled
  /// and was to run until then.
  bool Tick();
  /// Where the run ended up so far: its ticks, where it settled (from its
  /// schedule's last change on) and the measures over one cycle.
  TRunOutcome Outcome() const;
  /// The number the window showed for the tick just run.
  std::uint32_t LastTick() const { return Last; }
  /// True when the tick just run writes rows (every `every`-th and the last,
  /// the one a run until settled ends at too).
  bool Writes() const { return Done > 0 && (WritesTick(Done - 1, Ticks, Every) || Ending()); }
  /// True when the run until settled ends with the tick just run.
  bool Ending() const { return UntilSettled && Settling.Result() && Replay.Left() == 0; }
  /// The markets after the tick just run (refreshed only by ticks that write rows).
  const std::vector<TMarketRow>& Markets() const { return Rows; }
  /// Ticks run so far, and in all.
  int TicksDone() const { return Done; }
  int TicksInAll() const { return Ticks; }

 private:
  /// After a tick of a watched run: the watch, the measures of the latest
  /// ticks, and a long cycle's first tick found by ticking the run again.
  void WatchTick();
  void ResolveLongCycle(TSettled inCycle);

  TRunWorld& Run;
  std::span<const TScheduledChange> Changes;
  TScheduleReplay Replay;
  TChoiceParams FirstParams;  ///< what the first tick reads, for ticking the run again
  int Ticks;
  int Every;
  int Done = 0;
  std::uint32_t Last = 0;
  std::vector<TMarketRow> Rows;
  bool Watching = false;
  bool UntilSettled = false;
  bool ChangedBeforeLast = false;
  TSettling Settling;
  std::deque<TCycleTick> Recent;  ///< the latest ticks' measures, as many as states are kept
  TRunOutcome Outcomes;
};

/// Called after each tick of a run with the tick's number as the window
/// shows it and, when the tick writes rows, the markets after it (nullptr
/// otherwise). False stops the run.
using TTicked = std::function<bool(std::uint32_t tick, const std::vector<TMarketRow>* markets)>;

/// Ticks the run `ticks` times (TRunTicker) and calls `ticked` after each
/// tick, with the markets after the ticks that write rows. False when
/// `ticked` stopped it.
bool TickRun(TRunWorld& run, std::span<const TScheduledChange> changes, int ticks, int every,
             const TTicked& ticked);

/// Appends the rows of the tick just run, when it writes rows, to `rows` as
/// CSV after `prefix`.
void AppendTickRows(const TRunTicker& ticker, TTickRows kind, std::string_view prefix,
                    std::string& rows);

/// TickRun, appending the rows of the ticks that write them (after `prefix`)
/// to `rows` as CSV. After each tick `ticked` is called with the rows made so
/// far, which it may take; false from it stops the run, and so does
/// TickRows' answer.
bool TickRows(TRunWorld& run, std::span<const TScheduledChange> changes, int ticks, int every,
              TTickRows kind, std::string_view prefix, std::string& rows,
              const std::function<bool(std::string& rows)>& ticked);
