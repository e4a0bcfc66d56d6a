#include "batch_csv.h"

#include <algorithm>
#include <concepts>

#include "text.h"

namespace {

// Doubles in the shortest form that reads back to the same value, so that a
// table read into R or pandas holds exactly the run's numbers.
void AppendField(std::string& out, double value) { out += platform::ShortestDotDecimal(value); }

void AppendField(std::string& out, std::integral auto value) { out += std::to_string(value); }

void AppendField(std::string& out, std::string_view text) { out += text; }

// prefix, then the fields separated by commas, then the line's end.
template <typename... T>
void AppendRow(std::string& out, std::string_view prefix, const T&... fields) {
  out += prefix;
  const char* separator = "";
  ((out += separator, AppendField(out, fields), separator = ","), ...);
  out += '\n';
}

}  // namespace

TTickSummary Summarize(std::span<const TMarketRow> markets) {
  TTickSummary summary;
  long long largest = 0;
  for (const TMarketRow& market : markets) {
    summary.TotalCells += market.Cells;
    largest = std::max<long long>(largest, market.Cells);
    if (market.Cells > 0) ++summary.ActiveMarkets;
  }
  if (summary.TotalCells == 0) return summary;
  const auto total = static_cast<double>(summary.TotalCells);
  summary.LargestShare = static_cast<double>(largest) / total;
  double weighted = 0;
  for (const TMarketRow& market : markets) {
    const double share = market.Cells / total;
    summary.Hhi += share * share;
    // A market without cells adds nothing, whatever its price.
    if (market.Cells > 0) weighted += market.Cells * market.Price;
  }
  summary.MeanPrice = weighted / total;
  return summary;
}

std::string SweepColumnsHeader() {
  return "run,markets,cell_size,scale,travel_rate,prod_cost,seed,";
}

std::string SweepColumnsOf(const TSweepRun& run) {
  std::string out;
  AppendRow(out, "", run.Index, run.Markets.Stored, run.CellSize.Stored, run.Scale, run.TravelRate,
            run.ProdCost, run.Seed);
  out.back() = ',';  // the row goes on
  return out;
}

std::string TicksHeader(std::string_view prefix, bool summary) {
  return std::string(prefix) + (summary ? "tick,active_markets,largest_share,hhi,mean_price\n"
                                        : "tick,market,x,y,cells,price\n");
}

void AppendMarketRows(std::string& out, std::string_view prefix, std::uint32_t tick,
                      std::span<const TMarketRow> markets) {
  for (std::size_t k = 0; k < markets.size(); ++k) {
    const TMarketRow& m = markets[k];
    AppendRow(out, prefix, tick, k, m.X, m.Y, m.Cells, m.Price);
  }
}

void AppendSummaryRow(std::string& out, std::string_view prefix, std::uint32_t tick,
                      const TTickSummary& summary) {
  // Shares of no cells are undefined: empty fields read as missing values.
  if (summary.TotalCells == 0) {
    AppendRow(out, prefix, tick, summary.ActiveMarkets, "", "", "");
    return;
  }
  AppendRow(out, prefix, tick, summary.ActiveMarkets, summary.LargestShare, summary.Hhi,
            summary.MeanPrice);
}

std::string CellsHeader(std::string_view prefix) {
  return std::string(prefix) + "row,col,market\n";
}

void AppendCellRow(std::string& out, std::string_view prefix, int row, int col, int market) {
  AppendRow(out, prefix, row, col, market);
}
