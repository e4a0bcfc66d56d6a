/*
 * Record turns the world's markets into rows, the rows into a summary and the summary into one
 * value per measure for the bounded series, from which Points reads one measure back.
 */
#include "structure_history.h"

#include <array>

#include "world.h"

void TStructureHistory::Reset() {
  Values.Clear();
  Last = TTickSummary{};
  ++Revisions;
}

void TStructureHistory::Record(const TWorld& world) {
  if (world.StepCount() == 0) return;
  // Three steps done give tick 2; recording tick 2 again also clears the history first, as an
  // equal number counts as going back.
  const std::uint32_t tick = world.StepCount() - 1;
  // Ticks going back mean another run, whoever forgot to say so.
  if (!Values.Empty() && Values.At(Values.Size() - 1).Last >= tick) Reset();
  MarketRowsOf(world, Rows);
  Last = Summarize(Rows);
  std::array<double, kMeasureCount> values{};
  for (std::size_t k = 0; k < kMeasureCount; ++k) values[k] = MeasureValue(kMeasureShapes[k], Last);
  Values.Add(tick, values);
  ++Revisions;
}

std::vector<TSeriesPoint> TStructureHistory::Points(TStructureStat stat) const {
  std::vector<TSeriesPoint> points;
  points.reserve(Values.Size());
  for (std::size_t i = 0; i < Values.Size(); ++i)
    points.push_back(Values.At(i, static_cast<std::size_t>(stat)));
  return points;
}
