/*
 * Turns ticks, outcomes, cells and settings into CSV text, appended to a string the caller owns.
 * Headers and rows are made apart but walk the same measure table in the same order, and a field
 * without meaning stays empty between its commas, so columns line up. The prefix goes in front of
 * header and row as it is, so it must bring its own trailing comma.
 */
#include "run_csv.h"

#include <cmath>

#include "measures.h"
#include "world.h"

void AppendCsvField(std::string& out, double value) {
  if (std::isnan(value)) {
    out += "NaN";
    return;
  }
  // "12" becomes "12.0"; "0.25", or a text with an exponent or "inf", holds some other character
  // and stays as it is.
  const std::string text = platform::ShortestDotDecimal(value);
  out += text;
  // A whole value still reads as a real number: its column keeps one type.
  if (text.find_first_not_of("-0123456789") == std::string::npos) out += ".0";
}

std::string TicksHeader(std::string_view prefix, bool summary) {
  return std::string(prefix) + (summary ? "tick," + MeasureColumns() + "\n"
                                        : std::string("tick,market,x,y,cells,price\n"));
}

void AppendMarketRows(std::string& out, std::string_view prefix, std::uint32_t tick,
                      std::span<const TMarketRow> markets) {
  // The market column is the position in `markets`, so a caller must pass the whole list in its
  // order, not a selection.
  for (std::size_t k = 0; k < markets.size(); ++k) {
    const TMarketRow& m = markets[k];
    AppendCsvRow(out, prefix, tick, k, m.X, m.Y, m.Cells, m.Price);
  }
}

namespace {

// A measure's field: empty where it means nothing (shares of no cells),
// which reads as a missing value.
void AppendMeasureField(std::string& out, const TMeasureShape& shape, const TTickSummary& summary) {
  // Only the value is left out: the caller has already written the comma.
  if (shape.OfCells && summary.TotalCells == 0) return;
  if (shape.Real) return AppendCsvField(out, shape.Get(summary));
  AppendCsvField(out, static_cast<long long>(shape.Get(summary)));
}

// A take over the cycle: empty where it means nothing, a mean as a real.
void AppendCycleField(std::string& out, const TMeasureShape& shape, const TRunOutcome& outcome,
                      TCycleTake take) {
  const double value = CycleValue(shape, outcome, take);
  // Must come before the cast below, since converting NaN to an integer is undefined.
  if (std::isnan(value)) return;
  if (shape.Real || take == TCycleTake::Mean) return AppendCsvField(out, value);
  AppendCsvField(out, static_cast<long long>(value));
}

}  // namespace

void AppendSummaryRow(std::string& out, std::string_view prefix, std::uint32_t tick,
                      const TTickSummary& summary) {
  out += prefix;
  AppendCsvField(out, tick);
  for (const TMeasureShape& shape : kMeasureShapes) {
    out += ',';
    AppendMeasureField(out, shape, summary);
  }
  out += '\n';
}

std::string OutcomesHeader(std::string_view prefix) {
  return std::string(prefix) + "ticks,settled,settled_at,period," + CycleMeasureColumns() +
         ",survivors\n";
}

void AppendOutcomeRow(std::string& out, std::string_view prefix, const TRunOutcome& outcome) {
  out += prefix;
  AppendCsvField(out, outcome.Ticks);
  // A run of 100 ticks settled at 40 with period 2 starts "100,1,40,2,"; an unsettled one starts
  // "100,0,,,", with settled_at and period empty.
  out += outcome.Settled ? ",1," : ",0,";
  if (outcome.Settled) {
    AppendCsvField(out, outcome.Settled->At);
    out += ',';
    AppendCsvField(out, outcome.Settled->Period);
  } else {
    out += ',';
  }
  // The same nesting as in CycleMeasureColumns, measures outside and takes inside; changing one
  // alone would put values under the wrong names.
  for (const TMeasureShape& shape : kMeasureShapes)
    for (const TCycleTake take : kCycleTakes) {
      out += ',';
      AppendCycleField(out, shape, outcome, take);
    }
  out += ',';
  AppendCsvField(out, outcome.Survivors);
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
  // The cast picks whole-number output, without the ".0" a double would get; a fraction would be
  // cut off.
  AppendCsvField(out, static_cast<long long>(value));
}
