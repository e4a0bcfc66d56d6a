#include "run_schedule.h"

#include <algorithm>

#include "run_settings.h"

bool TRunSchedule::Gives(TRunSetting setting) const {
  const auto index = static_cast<std::size_t>(setting);
  return Given[index] ||
         std::any_of(Changes.begin(), Changes.end(),
                     [setting](const TScheduledChange& c) { return c.Parameter == setting; });
}

TScheduleReplay::TScheduleReplay(std::vector<TScheduledChange> changes)
    : Owned(std::move(changes)) {}

TScheduleReplay TScheduleReplay::Over(std::span<const TScheduledChange> changes) {
  TScheduleReplay replay;
  replay.Borrowed = changes;
  replay.Owns = false;
  return replay;
}

std::span<const TScheduledChange> TScheduleReplay::Due(std::uint32_t tick) {
  const std::span<const TScheduledChange> changes = All();
  while (Next < changes.size() && changes[Next].Tick < tick) ++Next;
  const std::size_t first = Next;
  while (Next < changes.size() && changes[Next].Tick == tick) ++Next;
  return changes.subspan(first, Next - first);
}

void TScheduleReplay::BeforeTick(std::uint32_t tick, TChoiceParams& params) {
  const std::span<const TScheduledChange> due = Due(tick);
  if (due.empty()) return;
  TRunSettings settings;
  settings.Params = params;
  for (const TScheduledChange& change : due)
    ShapeOf(change.Parameter).Set(settings, {change.Value, {}});
  params = LabelledParams(settings.Params);
}
