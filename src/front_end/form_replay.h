#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "event.h"
#include "result.h"
#include "run_schedule.h"

class TMovePlate;

/// Replays a run file in the window: the run is set up from the file, and
/// after each tick the scroll bars move to the changes due at the next one,
/// so that the user sees them happen and the run ticks exactly as the batch
/// runner's run of the file. A change by hand (a scroll bar moved, the
/// reset button, a new setup) ends the replay; the run goes on from there.
///
/// The window calls SetUp and Ticked after every setup and tick; the replay
/// follows the scroll bars itself.
class TFormReplay {
 public:
  explicit TFormReplay(TMovePlate& plate);
  TFormReplay(const TFormReplay&) = delete;
  TFormReplay& operator=(const TFormReplay&) = delete;

  /// Replays `schedule` from the next setup on, which must be the file's
  /// (ApplySchedule put it into the fields, scroll bars and generator), and
  /// every value of which a scroll bar can show (CheckReplayable). `name`
  /// names the file in messages.
  void Arm(const TRunSchedule& schedule, const std::string& name);
  /// A setup was done: the one armed for starts the replay, any other ends it.
  void SetUp();
  /// A tick was done: moves the scroll bars to the changes due at the next tick.
  void Ticked();

  /// True from the armed setup until the last change or a change by hand.
  bool Active() const { return Replay.has_value() && Started; }
  /// How messages name the run file replayed last.
  const std::string& Name() const { return FileName; }
  /// Changes still to come.
  std::size_t Left() const { return Replay ? Replay->Left() : 0; }

  /// Ends the replay, if any, telling OnEnded why; the run goes on as it is.
  void Stop(const std::string& why);

  /// Replays the run file `read` (named `name` in messages) from a new
  /// setup: the file's setup put into the form and a new setup made, through
  /// `onForm` (which runs what it is given where the form is driven). Refused,
  /// with the message to show, when the file cannot be read or replayed.
  TOutcome Open(
      const TResult<TRunSchedule>& read, const std::string& name,
      const std::function<void(const std::function<void()>&)>& onForm =
          [](const std::function<void()>& work) { work(); });

  /// Told, for the user, when a replay ends and why.
  std::function<void(const std::string& why)> OnEnded;

 private:
  void BarMoved();

  TMovePlate& Plate;
  std::optional<TScheduleReplay> Replay;
  std::string FileName;
  bool Started = false;
  bool Moving = false;  ///< the replay is moving a scroll bar
  std::array<platform::TEvent<>::TSubscription, kParameterCount> Following;
};
