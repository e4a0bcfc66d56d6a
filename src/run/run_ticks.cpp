/*
 * Runs a world tick by tick and hands each result to a callback that can stop the run. TickRun
 * replays the scheduled changes into run.Params, ticks the world and collects the markets on
 * writing ticks. TickRows wraps it and turns those markets into CSV rows.
 */
#include "run_ticks.h"

#include <vector>

#include "run_csv.h"

bool TickRun(TRunWorld& run, std::span<const TScheduledChange> changes, int ticks, int every,
             const TTicked& ticked) {
  std::vector<TMarketRow> markets;
  TScheduleReplay replay({changes.begin(), changes.end()});
  TWorld& world = *run.World;
  for (int t = 0; t < ticks; ++t) {
    // The step count the window shows for this tick.
    const std::uint32_t tick = world.StepCount();
    replay.BeforeTick(tick, run.Params);
    world.Tick(run.Params);
    // Counts from the start of this call, not by the world's step number: 10 ticks with every 4
    // write at t 0, 4, 8 and 9.
    const bool writes = WritesTick(t, ticks, every);
    if (writes) MarketRowsOf(world, markets);
    if (!ticked(tick, writes ? &markets : nullptr)) return false;
  }
  return true;
}

bool TickRows(TRunWorld& run, std::span<const TScheduledChange> changes, int ticks, int every,
              TTickRows kind, std::string_view prefix, std::string& rows,
              const std::function<bool(std::string& rows)>& ticked) {
  return TickRun(run, changes, ticks, every,
                 [&](std::uint32_t tick, const std::vector<TMarketRow>* markets) {
                   if (markets) {
                     if (kind == TTickRows::Summary) {
                       AppendSummaryRow(rows, prefix, tick, Summarize(*markets));
                     } else {
                       AppendMarketRows(rows, prefix, tick, *markets);
                     }
                   }
                   // Called on ticks without rows too, so the run can stop between writes.
                   return ticked(rows);
                 });
}
