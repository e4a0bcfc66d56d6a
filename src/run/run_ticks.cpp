#include "run_ticks.h"

#include "run_csv.h"

TRunTicker::TRunTicker(TRunWorld& run, std::span<const TScheduledChange> changes, int ticks,
                       int every)
    : Run(run), Replay({changes.begin(), changes.end()}), Ticks(ticks), Every(every) {}

bool TRunTicker::Tick() {
  if (Done >= Ticks) return false;
  TWorld& world = *Run.World;
  // The step count the window shows for this tick.
  Last = world.StepCount();
  Replay.BeforeTick(Last, Run.Params);
  world.Tick(Run.Params);
  ++Done;
  if (Writes()) MarketRowsOf(world, Rows);
  return true;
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
    if (!ticked(rows)) return false;
  }
  return true;
}
