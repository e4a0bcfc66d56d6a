#include "run_ticks.h"

#include <vector>

#include "facsSteer.h"
#include "market_stats.h"
#include "run_csv.h"

bool TickRows(TMovePlate& plate, std::span<const TScheduledChange> changes, int ticks,
              TTickRows kind, std::string_view prefix, std::string& rows,
              const std::function<bool(std::string& rows)>& ticked) {
  std::vector<TMarketRow> markets;
  TScheduleReplay replay({changes.begin(), changes.end()});
  for (int t = 0; t < ticks; ++t) {
    replay.BeforeTick(plate);
    // The step count the window shows for this tick.
    const std::uint32_t tick = plate.StepCount;
    plate.Timer1Timer();
    MarketRowsOf(plate, markets);
    if (kind == TTickRows::Summary) {
      AppendSummaryRow(rows, prefix, tick, Summarize(markets));
    } else {
      AppendMarketRows(rows, prefix, tick, markets);
    }
    if (!ticked(rows)) return false;
  }
  return true;
}
