/*
 * Looks up, merges and replays parameter changes kept in tick order. A replay moves a cursor,
 * Next, through a list it owns or borrows: Due advances it, and BeforeTick writes what Due returns
 * into the tick's parameters. The cursor never goes back, so ticks must be asked for in rising
 * order.
 */
#include "run_schedule.h"

#include <algorithm>

#include "run_settings.h"

bool TRunSchedule::Gives(TRunSetting setting) const {
  const auto index = static_cast<std::size_t>(setting);
  return Given[index] ||
         std::any_of(Changes.begin(), Changes.end(),
                     [setting](const TScheduledChange& c) { return c.Parameter == setting; });
}

std::vector<TScheduledChange> MergedChanges(std::span<const TScheduledChange> changes,
                                            std::span<const TScheduledChange> winning) {
  std::vector<TScheduledChange> merged;
  merged.reserve(changes.size() + winning.size());
  std::size_t a = 0;
  std::size_t b = 0;
  while (a < changes.size() || b < winning.size()) {
    // The smaller tick at the two heads, without reading a list that is used up. If `changes` has
    // scale 1 and travel_rate 2 at tick 5 and `winning` has scale 3 there, the result is
    // travel_rate 2, then scale 3.
    const std::uint32_t tick = a == changes.size()   ? winning[b].Tick
                               : b == winning.size() ? changes[a].Tick
                                                     : std::min(changes[a].Tick, winning[b].Tick);
    std::size_t end = b;
    while (end < winning.size() && winning[end].Tick == tick) ++end;
    // At most one change a parameter at this tick: a few to look through.
    const std::span<const TScheduledChange> won = winning.subspan(b, end - b);
    for (; a < changes.size() && changes[a].Tick == tick; ++a)
      if (std::none_of(won.begin(), won.end(), [&](const TScheduledChange& w) {
            return w.Parameter == changes[a].Parameter;
          }))
        merged.push_back(changes[a]);
    merged.insert(merged.end(), won.begin(), won.end());
    b = end;
  }
  return merged;
}

TScheduleReplay::TScheduleReplay(std::vector<TScheduledChange> changes)
    : Owned(std::move(changes)) {}

TScheduleReplay TScheduleReplay::Over(std::span<const TScheduledChange> changes) {
  TScheduleReplay replay;
  replay.Borrowed = changes;
  // Without this, All() would return the empty Owned.
  replay.Owns = false;
  return replay;
}

// With changes at ticks 3, 3 and 7, Due(5) skips two and returns an empty span, and Due(7) returns
// the last; a second Due(7) returns nothing.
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
  // Starting from `params` carries over the parameters that have no change due.
  settings.Params = params;
  for (const TScheduledChange& change : due)
    ShapeOf(change.Parameter).Set(settings, {change.Value, {}});
  params = LabelledParams(settings.Params);
}
