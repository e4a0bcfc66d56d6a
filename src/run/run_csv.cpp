#include "run_csv.h"

#include <cmath>

#include "world.h"

void AppendCsvField(std::string& out, double value) {
  if (std::isnan(value)) {
    out += "NaN";
    return;
  }
  const std::string text = platform::ShortestDotDecimal(value);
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
    AppendCsvRow(out, prefix, tick, summary.ActiveMarkets, "", "", "");
    return;
  }
  AppendCsvRow(out, prefix, tick, summary.ActiveMarkets, summary.LargestShare, summary.Hhi,
               summary.MeanPrice);
}

std::string OutcomesHeader(std::string_view prefix) {
  return std::string(prefix) +
         "ticks,settled,settled_at,period,active_markets_min,active_markets_max,"
         "largest_share_min,largest_share_max,hhi_min,hhi_max,mean_price_min,mean_price_max\n";
}

void AppendOutcomeRow(std::string& out, std::string_view prefix, const TRunOutcome& outcome) {
  out += prefix;
  AppendCsvField(out, outcome.Ticks);
  out += outcome.Settled ? ",1," : ",0,";
  if (outcome.Settled) {
    AppendCsvField(out, outcome.Settled->At);
    out += ',';
    AppendCsvField(out, outcome.Settled->Period);
  } else {
    out += ',';
  }
  out += ',';
  AppendCsvField(out, outcome.Least.ActiveMarkets);
  out += ',';
  AppendCsvField(out, outcome.Most.ActiveMarkets);
  for (const auto part :
       {&TTickSummary::LargestShare, &TTickSummary::Hhi, &TTickSummary::MeanPrice}) {
    out += ',';
    if (outcome.Least.TotalCells > 0) AppendCsvField(out, outcome.Least.*part);
    out += ',';
    if (outcome.Most.TotalCells > 0) AppendCsvField(out, outcome.Most.*part);
  }
  out += '\n';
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
  AppendCsvField(out, static_cast<long long>(value));
}
