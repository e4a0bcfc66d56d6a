#include "run_schedule.h"

#include <algorithm>

#include "facsSteer.h"

const char* SettingName(TRunSetting setting) {
  switch (setting) {
    case TRunSetting::Markets:
      return "markets";
    case TRunSetting::CellSize:
      return "cell_size";
    case TRunSetting::Seed:
      return "seed";
    case TRunSetting::Width:
      return "width";
    case TRunSetting::Height:
      return "height";
    case TRunSetting::Scale:
      return "scale";
    case TRunSetting::TravelRate:
      return "travel_rate";
    case TRunSetting::ProdCost:
      return "prod_cost";
  }
  return "";
}

bool IsSetupSetting(TRunSetting setting) {
  return setting != TRunSetting::Scale && setting != TRunSetting::TravelRate &&
         setting != TRunSetting::ProdCost;
}

bool TRunSchedule::Gives(TRunSetting setting) const {
  const auto index = static_cast<std::size_t>(setting);
  return Given[index] ||
         std::any_of(Changes.begin(), Changes.end(),
                     [setting](const TScheduledChange& c) { return c.Parameter == setting; });
}

TScenario TRunSchedule::Scenario() const {
  return {.Markets = Markets.Text,
          .CellSize = CellSize.Text,
          .Scale = Start.Scale,
          .TravelRate = Start.TravelRate,
          .ProdCost = Start.ProdCost,
          .Seed = Seed,
          .Width = Width,
          .Height = Height};
}

double TRunSchedule::StartValue(TRunSetting setting) const {
  switch (setting) {
    case TRunSetting::Markets:
      return Markets.Stored;
    case TRunSetting::CellSize:
      return CellSize.Stored;
    case TRunSetting::Seed:
      return Seed;
    case TRunSetting::Width:
      return Width;
    case TRunSetting::Height:
      return Height;
    case TRunSetting::Scale:
      return Start.Scale;
    case TRunSetting::TravelRate:
      return Start.TravelRate;
    case TRunSetting::ProdCost:
      return Start.ProdCost;
  }
  return 0.0;
}

TScheduleReplay::TScheduleReplay(std::vector<TScheduledChange> changes)
    : Changes(std::move(changes)) {}

std::span<const TScheduledChange> TScheduleReplay::Due(std::uint32_t tick) {
  while (Next < Changes.size() && Changes[Next].Tick < tick) ++Next;
  const std::size_t first = Next;
  while (Next < Changes.size() && Changes[Next].Tick == tick) ++Next;
  return std::span<const TScheduledChange>(Changes).subspan(first, Next - first);
}

void TScheduleReplay::BeforeTick(TMovePlate& plate) {
  const auto due = Due(plate.StepCount);
  if (due.empty()) return;
  TChoiceParams params = ReadChoiceParams(plate.Lbl_Skalen.Caption(), plate.Lbl_FahrtKost.Caption(),
                                          plate.Lbl_ProdKost.Caption());
  for (const TScheduledChange& change : due) {
    if (change.Parameter == TRunSetting::Scale) params.Scale = change.Value;
    if (change.Parameter == TRunSetting::TravelRate) params.TravelRate = change.Value;
    if (change.Parameter == TRunSetting::ProdCost) params.ProdCost = static_cast<int>(change.Value);
  }
  SetScenarioParams(plate, params.Scale, params.TravelRate, params.ProdCost);
}
