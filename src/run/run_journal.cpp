#include "run_journal.h"

#include <algorithm>
#include <optional>

#include "facsSteer.h"
#include "text.h"

namespace {

std::size_t IndexOf(TRunParameter parameter) { return static_cast<std::size_t>(parameter); }

/// Each parameter as a setting, by kRunParameters.
constexpr TRunSetting kSettings[] = {TRunSetting::Scale, TRunSetting::TravelRate,
                                     TRunSetting::ProdCost};

/// The label's text with a full stop for the user's decimal separator.
std::string DotText(std::string text) {
  std::replace(text.begin(), text.end(), platform::DecimalSeparator(), '.');
  return text;
}

/// The parameters as the next tick reads them, or nothing where a label does
/// not hold a number (then the tick could not run either).
std::optional<std::array<TParameterValue, 3>> LabelValues(const TMovePlate& plate) {
  const std::string& scale = plate.Lbl_Skalen.Caption();
  const std::string& travel = plate.Lbl_FahrtKost.Caption();
  const std::string& cost = plate.Lbl_ProdKost.Caption();
  try {
    const TChoiceParams params = plate.ChoiceParams();
    return std::array<TParameterValue, 3>{{{params.Scale, DotText(scale)},
                                           {params.TravelRate, DotText(travel)},
                                           {static_cast<double>(params.ProdCost), DotText(cost)}}};
  } catch (const platform::EConvertError&) {
    return std::nullopt;
  }
}

}  // namespace

TRunSetting SettingOf(TRunParameter parameter) { return kSettings[IndexOf(parameter)]; }

const char* ParameterName(TRunParameter parameter) { return SettingName(SettingOf(parameter)); }

const char* ParameterCaption(TRunParameter parameter) {
  return ShapeOf(SettingOf(parameter)).Caption.data();
}

void TRunJournal::SetUp(const TMovePlate& plate) {
  Started = true;
  Settings = TRunSetup{};
  Settings.MarketsTyped = plate.Edit_anzAg.Text();
  Settings.CellSizeTyped = plate.Edit_size.Text();
  Settings.Markets = plate.MarketCount;
  Settings.CellSize = plate.CellSize;
  Settings.Seed = plate.SetupSeed;
  Settings.Width = plate.ZeichenPanel.Width();
  Settings.Height = plate.ZeichenPanel.Height();
  if (const auto values = LabelValues(plate)) Settings.Parameters = *values;
  Current = Settings.Parameters;
  Moves.clear();
  ++Revisions;
}

void TRunJournal::Ticked(const TMovePlate& plate) {
  if (!Started || plate.StepCount == 0) return;
  const auto values = LabelValues(plate);
  if (!values) return;
  const std::uint32_t tick = plate.StepCount - 1;  // the tick just done
  for (const TRunParameter parameter : kRunParameters) {
    const TParameterValue& used = (*values)[IndexOf(parameter)];
    TParameterValue& current = Current[IndexOf(parameter)];
    if (used.Value == current.Value) continue;
    current = used;
    Moves.push_back({tick, parameter, used});
    ++Revisions;
  }
}

const TParameterValue& TRunJournal::InEffect(TRunParameter parameter) const {
  return Current[IndexOf(parameter)];
}

TRunSchedule ScheduleOf(const TRunJournal& journal) {
  const TRunSetup& setup = journal.Setup();
  TRunSchedule schedule;
  schedule.Start.Markets = {std::to_string(setup.Markets), setup.Markets};
  schedule.Start.CellSize = {std::to_string(setup.CellSize), setup.CellSize};
  schedule.Start.Seed = setup.Seed;
  schedule.Start.Width = setup.Width;
  schedule.Start.Height = setup.Height;
  std::array<double, 3> start;
  for (const TRunParameter parameter : kRunParameters)
    start[IndexOf(parameter)] = setup.Parameters[IndexOf(parameter)].Value;
  for (const TParameterChange& change : journal.Changes()) {
    // A move before the first tick is what the run starts with: while every
    // market asks the same first price, the choice does not depend on it.
    if (change.Tick == 0) {
      start[IndexOf(change.Parameter)] = change.Value.Value;
    } else {
      schedule.Changes.push_back({change.Tick, SettingOf(change.Parameter), change.Value.Value});
    }
  }
  schedule.Start.Params = {start[IndexOf(TRunParameter::Scale)],
                           start[IndexOf(TRunParameter::TravelRate)],
                           static_cast<int>(start[IndexOf(TRunParameter::ProdCost)])};
  schedule.Given.fill(true);
  return schedule;
}
