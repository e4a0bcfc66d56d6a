#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "run_schedule.h"

class TWorld;

/// The current run as a schedule that reproduces it. It is told what each
/// tick really used (in the form: the labels after the tick still hold what
/// the tick read), so every way of moving a parameter is caught: several
/// moves before one tick leave only the last, and a move back to the value
/// in effect leaves no change.
class TRunJournal {
 public:
  /// A world was set up, whose first tick would use `params` (nothing where
  /// they cannot be read): remembers its settings and forgets the changes.
  void SetUp(const TWorld& world, const std::optional<TChoiceParams>& params);
  /// A tick of the world was done with `used` (nothing where they could not
  /// be read): records each parameter it used that differs from the value
  /// in effect before it.
  void Ticked(const TWorld& world, const std::optional<TChoiceParams>& used);

  /// True once a run was set up.
  bool HasRun() const { return Started; }
  /// The run so far: the setup values as stored, the parameters the first
  /// tick used, and the later changes. Every setting counts as given.
  const TRunSchedule& Schedule() const { return Run; }
  /// The run so far and what the next tick, numbered `nextTick`, will use:
  /// Schedule() with a change at that tick of each parameter in `next` that
  /// differs from what the latest tick used (before the first tick, the
  /// start's parameters), so that a run file saved between two ticks keeps a
  /// parameter moved since the last.
  /// Nothing in `next` (labels that cannot be read): Schedule().
  TRunSchedule ScheduleWithNext(std::uint32_t nextTick,
                                const std::optional<TChoiceParams>& next) const;
  /// The settings of the world now: its setup, and the parameters the next
  /// tick uses (`next`; without them, those the latest tick used).
  TRunSettings Now(const std::optional<TChoiceParams>& next) const;
  /// Every change of a parameter from the first tick that used it; a move
  /// made before the first tick is a change from tick 0 on.
  const std::vector<TScheduledChange>& Changes() const { return Moves; }
  /// Grows with every setup and every change, so that a view can tell when
  /// to show the journal again.
  std::uint64_t Revision() const { return Revisions; }

 private:
  bool Started = false;
  TRunSchedule Run;
  /// The parameters the latest tick used (the setup's before the first tick).
  TRunSettings Current;
  std::vector<TScheduledChange> Moves;
  std::uint64_t Revisions = 0;
};
