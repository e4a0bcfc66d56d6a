/*
 * Formats the tick tables, the grid and setting values as CSV text appended to a string the caller
 * owns. The row functions go through AppendCsvRow, which picks an AppendCsvField overload by each
 * field's type, so the type passed decides how a number looks. Headers and rows are built apart
 * and must be given matching prefixes.
 */
#include "run_csv.h"

#include <cmath>

#include "world.h"

void AppendCsvField(std::string& out, double value) {
  if (std::isnan(value)) {
    out += "NaN";
    return;
  }
  const std::string text = platform::ShortestDotDecimal(value);
  // "100" becomes "100.0", while text with a point or an exponent is left as it is.
  out += text;
  // A whole value still reads as a real number: its column keeps one type.
  if (text.find_first_not_of("-0123456789") == std::string::npos) out += ".0";
}

std::string TicksHeader(std::string_view prefix, bool summary) {
  return std::string(prefix) + (summary ? "tick,active_markets,largest_share,hhi,mean_price\n"
                                        : "tick,market,x,y,cells,price\n");
}

void AppendMarketRows(std::string& out, std::string_view prefix, std::uint32_t tick,
                      std::span<const TMarketRow> markets) {
  for (std::size_t k = 0; k < markets.size(); ++k) {
    const TMarketRow& m = markets[k];
    AppendCsvRow(out, prefix, tick, k, m.X, m.Y, m.Cells, m.Price);
  }
}

void AppendSummaryRow(std::string& out, std::string_view prefix, std::uint32_t tick,
                      const TTickSummary& summary) {
  // Shares of no cells are undefined: empty fields read as missing values.
  if (summary.TotalCells == 0) {
    // The empty strings keep the column count: tick 7 without active markets gives "7,0,,," after
    // the prefix.
    AppendCsvRow(out, prefix, tick, summary.ActiveMarkets, "", "", "");
    return;
  }
  AppendCsvRow(out, prefix, tick, summary.ActiveMarkets, summary.LargestShare, summary.Hhi,
               summary.MeanPrice);
}

std::string CellsHeader(std::string_view prefix) {
  return std::string(prefix) + "row,col,market\n";
}

void AppendCellRow(std::string& out, std::string_view prefix, int row, int col, int market) {
  AppendCsvRow(out, prefix, row, col, market);
}

void AppendCellRows(std::string& out, std::string_view prefix, const TWorld& world) {
  for (const auto& row : world.Cells())
    for (const TCell& cell : row)
      AppendCellRow(out, prefix, cell.ReihPosY, cell.SpaltPosX, cell.MarketIndex);
}

void AppendSettingValue(std::string& out, TRunSetting setting, double value) {
  if (ShapeOf(setting).Real) return AppendCsvField(out, value);
  // The cast selects the integral overload, so 5.0 is written as "5" and not "5.0"; a fraction
  // would be dropped.
  AppendCsvField(out, static_cast<long long>(value));
}
