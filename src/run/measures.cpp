/*
 * Builds the measures' column names and reads their values by walking kMeasureShapes, so that
 * headers, types and values follow one table; CycleColumn composes a name for the header and for
 * the lookup alike, which keeps the two equal.
 */
#include "measures.h"

#include <limits>

double MeasureValue(const TMeasureShape& shape, const TTickSummary& summary) {
  if (shape.OfCells && summary.TotalCells == 0) return std::numeric_limits<double>::quiet_NaN();
  return shape.Get(summary);
}

std::string CycleColumn(const TMeasureShape& shape, TCycleTake take) {
  return std::string(shape.Name) + std::string(TakeSuffix(take));
}

std::string MeasureColumns() {
  std::string columns;
  for (const TMeasureShape& shape : kMeasureShapes) {
    if (!columns.empty()) columns += ',';
    columns += shape.Name;
  }
  return columns;
}

std::string CycleMeasureColumns() {
  std::string columns;
  for (const TMeasureShape& shape : kMeasureShapes)
    for (const TCycleTake take : kCycleTakes) {
      if (!columns.empty()) columns += ',';
      columns += CycleColumn(shape, take);
    }
  return columns;
}

std::optional<bool> MeasureColumnIsReal(std::string_view column) {
  for (const TMeasureShape& shape : kMeasureShapes) {
    if (column == shape.Name) return shape.Real;
    // Compares composed names instead of cutting off a suffix: "active_markets_min" is whole but
    // "active_markets_mean" is real, as a mean of counts may be a fraction.
    for (const TCycleTake take : kCycleTakes)
      if (column == CycleColumn(shape, take)) return shape.Real || take == TCycleTake::Mean;
  }
  return std::nullopt;
}
