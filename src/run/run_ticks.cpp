/*
 * Ticks a run step by step until its ticks are used up or, if asked, it has settled. Each tick
 * lets the schedule change the run's parameters in place, ticks the world, feeds the settling
 * watch if one is on, and last refreshes the market rows if the tick writes them. The watch
 * measures a cycle from the latest ticks it keeps, or, for one reported as long, by ticking the
 * run again. TickRun and TickRows loop over the same ticker and hand each tick to a callback that
 * can stop them.
 */
#include "run_ticks.h"

#include <memory>

#include "run_csv.h"
#include "world.h"

// FirstParams is copied here because the replay later overwrites run.Params, and a long cycle is
// found by starting again from the first values.
TRunTicker::TRunTicker(TRunWorld& run, std::span<const TScheduledChange> changes, int ticks,
                       int every)
    : Run(run),
      Changes(changes),
      Replay(TScheduleReplay::Over(changes)),
      FirstParams(run.Params),
      Ticks(ticks),
      Every(every) {}

void TRunTicker::WatchSettling(bool untilSettled, std::size_t budget) {
  Watching = true;
  UntilSettled = untilSettled;
  Settling = TSettling(budget);
  Settling.Restart(Run.World->StepCount());
  Recent.clear();
}

bool TRunTicker::Tick() {
  if (Done >= Ticks || Ending()) return false;
  TWorld& world = *Run.World;
  // The step count the window shows for this tick.
  Last = world.StepCount();
  const TChoiceParams before = Run.Params;
  Replay.BeforeTick(Last, Run.Params);
  ChangedBeforeLast = before.Scale != Run.Params.Scale ||
                      before.TravelRate != Run.Params.TravelRate ||
                      before.ProdCost != Run.Params.ProdCost;
  world.Tick(Run.Params);
  ++Done;
  if (Watching) WatchTick();
  // Comes after the watch, since Writes asks Ending: with every = 10, a run that settles at its
  // tick 37 still writes that tick's rows.
  if (Writes()) MarketRowsOf(world, Rows);
  return true;
}

void TRunTicker::WatchTick() {
  // A change of the parameters starts the watch anew from its tick.
  if (ChangedBeforeLast) {
    Settling.Restart(Last);
    Recent.clear();
  }
  std::vector<TMarketRow> markets;
  MarketRowsOf(*Run.World, markets);
  Recent.push_back(CycleTickOf(markets));
  if (Recent.size() > TSettling::kMostKept) Recent.pop_front();
  Outcomes.Ticks = Last + 1;
  if (Settling.Result()) return;
  const TSettling::TFound found = Settling.Watch(*Run.World, Last);
  if (found.Find == TSettling::TFind::LongCycle) ResolveLongCycle(found.Cycle);
  if (!Settling.Result()) return;
  // One cycle's measures: the latest ticks, a cycle's worth of them, from
  // its first tick on (the latest is in the state of the first).
  const TSettled settled = *Settling.Result();
  if (settled.Period <= Recent.size()) {
    TCycleTaker cycle;
    cycle.Take(Recent.back());
    // With a period of 3 and 10 ticks kept, this takes indexes 7 and 8 after index 9, which stands
    // for index 6. A period of 1 needs the latest tick alone.
    for (std::size_t k = settled.Period - 1; k > 0; --k) cycle.Take(Recent[Recent.size() - 1 - k]);
    cycle.Into(Outcomes);
  }
}

void TRunTicker::ResolveLongCycle(TSettled inCycle) {
  const TCycleStart start =
      FindCycleStart(Run.World->Def(), FirstParams, Changes, Settling.From(), inCycle.Period);
  Settling.Settle({start.At, inCycle.Period});
  // One cycle's measures, from the world at its first tick.
  std::vector<TMarketRow> markets;
  TCycleTaker cycle;
  for (std::uint32_t k = 0; k < inCycle.Period; ++k) {
    // Measured before ticking, so that the cycle's first state is counted.
    MarketRowsOf(*start.World, markets);
    cycle.Take(CycleTickOf(markets));
    start.World->Tick(start.Params);
  }
  cycle.Into(Outcomes);
}

TRunOutcome TRunTicker::Outcome() const {
  TRunOutcome outcome = Outcomes;
  outcome.Ticks = static_cast<std::uint32_t>(Done);
  outcome.Settled = Settling.Result();
  // A watched run that has not settled reports its latest tick alone.
  if (!outcome.Settled && !Recent.empty()) {
    TCycleTaker last;
    last.Take(Recent.back());
    last.Into(outcome);
  }
  return outcome;
}

bool TickRun(TRunWorld& run, std::span<const TScheduledChange> changes, int ticks, int every,
             const TTicked& ticked) {
  TRunTicker ticker(run, changes, ticks, every);
  while (ticker.Tick())
    if (!ticked(ticker.LastTick(), ticker.Writes() ? &ticker.Markets() : nullptr)) return false;
  return true;
}

void AppendTickRows(const TRunTicker& ticker, TTickRows kind, std::string_view prefix,
                    std::string& rows) {
  // On other ticks Markets() still holds the rows of an earlier tick.
  if (!ticker.Writes()) return;
  if (kind == TTickRows::Summary) {
    AppendSummaryRow(rows, prefix, ticker.LastTick(), Summarize(ticker.Markets()));
  } else {
    AppendMarketRows(rows, prefix, ticker.LastTick(), ticker.Markets());
  }
}

bool TickRows(TRunWorld& run, std::span<const TScheduledChange> changes, int ticks, int every,
              TTickRows kind, std::string_view prefix, std::string& rows,
              const std::function<bool(std::string& rows)>& ticked) {
  TRunTicker ticker(run, changes, ticks, every);
  while (ticker.Tick()) {
    AppendTickRows(ticker, kind, prefix, rows);
    // Called even when nothing was appended; rows pile up unless the callback takes them.
    if (!ticked(rows)) return false;
  }
  return true;
}
