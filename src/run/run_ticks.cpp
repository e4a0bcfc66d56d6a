#include "run_ticks.h"

#include <vector>

#include "facsSteer.h"
#include "run_csv.h"

bool TickRun(TMovePlate& plate, std::span<const TScheduledChange> changes, int ticks, int every,
             const TTicked& ticked) {
  std::vector<TMarketRow> markets;
  TScheduleReplay replay({changes.begin(), changes.end()});
  for (int t = 0; t < ticks; ++t) {
    replay.BeforeTick(plate);
    // The step count the window shows for this tick.
    const std::uint32_t tick = plate.StepCount;
    plate.Timer1Timer();
    const bool writes = WritesTick(t, ticks, every);
    if (writes) MarketRowsOf(plate, markets);
    if (!ticked(tick, writes ? &markets : nullptr)) return false;
  }
  return true;
}

bool TickRows(TMovePlate& plate, std::span<const TScheduledChange> changes, int ticks, int every,
              TTickRows kind, std::string_view prefix, std::string& rows,
              const std::function<bool(std::string& rows)>& ticked) {
  return TickRun(plate, changes, ticks, every,
                 [&](std::uint32_t tick, const std::vector<TMarketRow>* markets) {
                   if (markets) {
                     if (kind == TTickRows::Summary) {
                       AppendSummaryRow(rows, prefix, tick, Summarize(*markets));
                     } else {
                       AppendMarketRows(rows, prefix, tick, *markets);
                     }
                   }
                   return ticked(rows);
                 });
}
