#pragma once

#include <concepts>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "market_stats.h"
#include "run_settings.h"
#include "settling.h"
#include "text.h"

// The tables a run writes, as CSV: one row per market and tick, or one summary
// row per tick, and the grid. Every program that writes them (the batch runner,
// the window's exports, the Python module) goes through here, so the same run
// gives the same bytes everywhere. `prefix` is text that leads every row (a
// sweep's columns), with its trailing comma.

/// Doubles in the shortest form that reads back to the same value, so that a
/// table read into R or pandas holds exactly the run's numbers, and with ".0"
/// when whole ("100.0"), so that a column of reals reads as reals whatever its
/// values; NaN as "NaN", which both read as a number.
void AppendCsvField(std::string& out, double value);
inline void AppendCsvField(std::string& out, std::integral auto value) {
  out += std::to_string(value);
}
inline void AppendCsvField(std::string& out, std::string_view text) { out += text; }

/// A setting's value as its column holds it: a real as AppendCsvField
/// writes it, a whole number without a fractional part.
void AppendSettingValue(std::string& out, TRunSetting setting, double value);

/// prefix, then the fields separated by commas, then the line's end.
template <typename... T>
void AppendCsvRow(std::string& out, std::string_view prefix, const T&... fields) {
  out += prefix;
  const char* separator = "";
  ((out += separator, AppendCsvField(out, fields), separator = ","), ...);
  out += '\n';
}

/// Header line of the tick output.
std::string TicksHeader(std::string_view prefix, bool summary);
/// One row per market: tick,market,x,y,cells,price.
void AppendMarketRows(std::string& out, std::string_view prefix, std::uint32_t tick,
                      std::span<const TMarketRow> markets);
/// The tick and each measure (kMeasureShapes); the measures of the cells
/// empty when there are none.
void AppendSummaryRow(std::string& out, std::string_view prefix, std::uint32_t tick,
                      const TTickSummary& summary);

/// Header line of the outcome table, one row per run:
/// ticks,settled,settled_at,period, each measure's takes over the run's
/// cycle (active_markets_min, active_markets_max, active_markets_mean, ...)
/// and survivors.
std::string OutcomesHeader(std::string_view prefix);
/// One run's outcome: the ticks it ran, 1 when it settled within them (0
/// when not, its first tick and period then empty), each measure's least,
/// most and mean over one cycle (over its last tick when it did not settle),
/// the measures of the cells empty where there are none, and the markets
/// with cells at some tick of the cycle.
void AppendOutcomeRow(std::string& out, std::string_view prefix, const TRunOutcome& outcome);

/// Header line of the grid output.
std::string CellsHeader(std::string_view prefix);
/// row,col,market.
void AppendCellRow(std::string& out, std::string_view prefix, int row, int col, int market);
/// Every cell of the run, row by row.
void AppendCellRows(std::string& out, std::string_view prefix, const TWorld& world);
