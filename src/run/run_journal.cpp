/*
 * Keeps a record of a run as it is played, in the form of a schedule that can replay it. SetUp
 * starts the record from a world; Ticked, called after a tick, compares the parameters used with
 * Current and stores what differs. ScheduleWithNext and Now answer from that record without
 * changing it.
 */
#include "run_journal.h"

#include <string>

#include "world.h"

void TRunJournal::SetUp(const TWorld& world, const std::optional<TChoiceParams>& params) {
  Started = true;
  // A fresh schedule drops the previous run's changes; without `params`, its start keeps the
  // parameters a new TRunSettings has.
  Run = TRunSchedule{};
  TRunSettings& start = Run.Start;
  const TWorldDef& def = world.Def();
  start.Markets = {std::to_string(def.MarketCount), def.MarketCount};
  start.CellSize = {std::to_string(def.CellSize), def.CellSize};
  start.Seed = def.Seed;
  start.Width = def.Width;
  start.Height = def.Height;
  if (params) start.Params = *params;
  Run.Given.fill(true);
  Current = start;
  Moves.clear();
  ++Revisions;
}

void TRunJournal::Ticked(const TWorld& world, const std::optional<TChoiceParams>& used) {
  // With no step done, the subtraction below would give 4294967295 as the tick.
  if (!Started || world.StepCount() == 0 || !used) return;
  TRunSettings tick;  // only its parameters are read
  tick.Params = *used;
  const std::uint32_t done = world.StepCount() - 1;  // the tick just done
  for (const TRunSetting parameter : kParameters) {
    const TSettingShape& shape = ShapeOf(parameter);
    const TSettingValue value = shape.Get(tick);
    // Only the numbers count, not the text. With scale 1 in effect, a 58th step using 1.1 records
    // a change at tick 57; a 59th using 1.1 records none, because Current has followed.
    if (value.Number == shape.Get(Current).Number) continue;
    shape.Set(Current, value);
    Moves.push_back({done, parameter, value.Number});
    // A move before the first tick is what the run starts with: while every
    // market asks the same first price, the choice does not depend on it.
    if (done == 0) {
      shape.Set(Run.Start, value);
    } else {
      Run.Changes.push_back({done, parameter, value.Number});
    }
    ++Revisions;
  }
}

TRunSettings TRunJournal::Now(const std::optional<TChoiceParams>& next) const {
  TRunSettings now = Started ? Run.Start : kDefaultRunSettings;
  now.Params = next ? *next : Current.Params;
  return now;
}

TRunSchedule TRunJournal::ScheduleWithNext(std::uint32_t nextTick,
                                           const std::optional<TChoiceParams>& next) const {
  TRunSchedule run = Run;
  if (!Started || !next) return run;
  TRunSettings coming;  // only its parameters are read
  coming.Params = *next;
  for (const TRunSetting parameter : kParameters) {
    const TSettingShape& shape = ShapeOf(parameter);
    const TSettingValue value = shape.Get(coming);
    // Measured against the latest tick, so a parameter moved and moved back since then adds
    // nothing.
    if (value.Number == shape.Get(Current).Number) continue;
    if (nextTick == 0) {
      shape.Set(run.Start, value);
    } else {
      run.Changes.push_back({nextTick, parameter, value.Number});
    }
  }
  return run;
}
