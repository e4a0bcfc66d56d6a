#include "run_journal.h"

#include <optional>
#include <string>

#include "facsSteer.h"
#include "text.h"

namespace {

/// The parameters as the next tick reads them, or nothing where a label does
/// not hold a number (then the tick could not run either).
std::optional<TChoiceParams> LabelValues(const TMovePlate& plate) {
  try {
    return plate.ChoiceParams();
  } catch (const platform::EConvertError&) {
    return std::nullopt;
  }
}

}  // namespace

void TRunJournal::SetUp(const TMovePlate& plate) {
  Started = true;
  Run = TRunSchedule{};
  TRunSettings& start = Run.Start;
  start.Markets = {std::to_string(plate.MarketCount), plate.MarketCount};
  start.CellSize = {std::to_string(plate.CellSize), plate.CellSize};
  start.Seed = plate.SetupSeed;
  start.Width = plate.ZeichenPanel.Width();
  start.Height = plate.ZeichenPanel.Height();
  if (const auto params = LabelValues(plate)) start.Params = *params;
  Run.Given.fill(true);
  Current = start;
  Moves.clear();
  ++Revisions;
}

void TRunJournal::Ticked(const TMovePlate& plate) {
  if (!Started || plate.StepCount == 0) return;
  const auto params = LabelValues(plate);
  if (!params) return;
  TRunSettings used;  // only its parameters are read
  used.Params = *params;
  const std::uint32_t tick = plate.StepCount - 1;  // the tick just done
  for (const TRunSetting parameter : kParameters) {
    const TSettingShape& shape = ShapeOf(parameter);
    const TSettingValue value = shape.Get(used);
    if (value.Number == shape.Get(Current).Number) continue;
    shape.Set(Current, value);
    Moves.push_back({tick, parameter, value.Number});
    // A move before the first tick is what the run starts with: while every
    // market asks the same first price, the choice does not depend on it.
    if (tick == 0) {
      shape.Set(Run.Start, value);
    } else {
      Run.Changes.push_back({tick, parameter, value.Number});
    }
    ++Revisions;
  }
}
