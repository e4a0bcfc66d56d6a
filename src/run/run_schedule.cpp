#include "run_schedule.h"

#include <algorithm>

#include "facsSteer.h"

bool TRunSchedule::Gives(TRunSetting setting) const {
  const auto index = static_cast<std::size_t>(setting);
  return Given[index] ||
         std::any_of(Changes.begin(), Changes.end(),
                     [setting](const TScheduledChange& c) { return c.Parameter == setting; });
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
