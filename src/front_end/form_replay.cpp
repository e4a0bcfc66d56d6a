/*
 * Drives the form's scroll bars from a run file. Arm stores the changes, the next SetUp starts
 * them, and each Ticked moves the bars to what the coming tick should read, until no change is
 * left or the user steps in. The replay hears its own bar moves too, so Moving tells them from the
 * user's.
 */
#include "form_replay.h"

#include "facsSteer.h"
#include "start_options.h"

TFormReplay::TFormReplay(TMovePlate& plate) : Plate(plate) {
  for (std::size_t i = 0; i < kParameters.size(); ++i)
    Following[i] = (Plate.*ControlsOf(kParameters[i]).Bar).Moved.Join([this] { BarMoved(); });
}

void TFormReplay::Arm(const TRunSchedule& schedule, const std::string& name) {
  Replay.emplace(schedule.Changes);
  FileName = name;
  Started = false;
}

void TFormReplay::SetUp() {
  if (!Replay) return;
  // Arm clears Started, so the first setup after it passes and a second one ends the replay.
  if (Started) return Stop("a new setup was made");
  Started = true;
  if (Replay->Left() == 0) Stop("it has no changes after the setup");
}

void TFormReplay::Ticked() {
  if (!Active()) return;
  // After the tick numbered t - 1 the run's step count is t: what is due at
  // t goes into the scroll bars now, and the tick numbered t reads it.
  const std::uint32_t next = Plate.World().StepCount();
  Moving = true;
  for (const TScheduledChange& change : Replay->Due(next)) {
    if (const auto position = BarPositionOf(change.Parameter, change.Value))
      (Plate.*ControlsOf(change.Parameter).Bar).SetPosition(*position);
  }
  Moving = false;
  if (Replay->Left() == 0)
    Stop("all its changes are made, the last from tick " + std::to_string(next) + " on");
}

void TFormReplay::BarMoved() {
  if (Moving || !Active()) return;
  Stop("a scroll bar was moved by hand before tick " + std::to_string(Plate.World().StepCount()));
}

TOutcome TFormReplay::Open(const TResult<TRunSchedule>& read, const std::string& name,
                           const std::function<void(const std::function<void()>&)>& onForm) {
  const auto refused = [](const std::string& why) {
    return TOutcome::Refused("Could not open the run: " + why + ".");
  };
  if (!read) return refused(read.Message);
  if (TOutcome replayable = CheckReplayable(*read.Value, name); !replayable)
    return refused(replayable.Message);
  // Comes before ApplySchedule moves the bars, which a replay still active would take for moves by
  // hand.
  Stop("another run file was opened");
  onForm([&] {
    ApplySchedule(Plate, *read.Value);
    Arm(*read.Value, name);
    Plate.B_setupClick();
  });
  // A file without changes has already ended in SetUp, so Stop finds no replay and stays silent.
  if (!Active()) Stop("the setup failed");
  return Done();
}

void TFormReplay::Stop(const std::string& why) {
  if (!Replay) return;
  Replay.reset();
  Started = false;
  if (OnEnded) OnEnded(why);
}
