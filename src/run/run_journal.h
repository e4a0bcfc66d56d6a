#pragma once

#include <cstdint>
#include <vector>

#include "run_schedule.h"

class TMovePlate;

/// The current run as a schedule that reproduces it. It watches what each
/// tick really used (the labels after the tick still hold what the tick
/// read), so every way of moving a parameter is caught: several moves before
/// one tick leave only the last, and a move back to the value in effect
/// leaves no change.
class TRunJournal {
 public:
  /// A run was set up: remembers its settings and forgets the changes.
  void SetUp(const TMovePlate& plate);
  /// A tick was done: records each parameter it used that differs from the
  /// value in effect before it.
  void Ticked(const TMovePlate& plate);

  /// True once a run was set up.
  bool HasRun() const { return Started; }
  /// The run so far: the setup values as stored, the parameters the first
  /// tick used, and the later changes. Every setting counts as given.
  const TRunSchedule& Schedule() const { return Run; }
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
