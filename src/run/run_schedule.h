#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "market_choice.h"
#include "run_settings.h"
#include "setting_values.h"

/// Bits of a change's line number: more than a run file's lines can be.
inline constexpr unsigned kScheduledLineBits = 24;

/// A parameter takes a new value from one tick on. A run file may hold ten
/// million of them, so each takes 16 bytes.
struct TScheduledChange {
  TScheduledChange() = default;
  TScheduledChange(std::uint32_t tick, TRunSetting parameter, double value, std::uint32_t line = 0)
      : Tick(tick), Parameter(parameter), Line(line), Value(value) {}

  std::uint32_t Tick = 0;  ///< the first tick that uses the value, counted from 0
  TRunSetting Parameter = TRunSetting::Scale;  ///< scale, travel rate or product cost
  /// The run file's line that gave it; 0 when not from a file.
  std::uint32_t Line : kScheduledLineBits = 0;
  double Value = 0.0;  ///< as the run uses it (a product cost is whole)
};
static_assert(sizeof(TScheduledChange) == 16);

/// A run as it can be reproduced: what it was set up from, the parameters
/// its first tick uses, and every later change of them in tick order.
struct TRunSchedule {
  /// The setup, and the parameters from tick 0 on, until a change.
  TRunSettings Start;
  /// Changes from tick 1 on, in tick order, each parameter at most once per tick.
  std::vector<TScheduledChange> Changes;
  /// Which settings were given for tick 0, by TRunSetting: the others keep
  /// their defaults, or what else sets them.
  std::array<bool, kRunSettingCount> Given{};
  /// The line of a run file that gave each setting for tick 0; 0 when none did.
  std::array<int, kRunSettingCount> StartLines{};

  /// True when the setting was given (for tick 0 or later).
  bool Gives(TRunSetting setting) const;
};

/// `changes` with `winning` merged in, both in tick order, each parameter at
/// most once per tick: a change of `winning` replaces the one of `changes`
/// of the same parameter at the same tick. The result is in tick order, at
/// each tick what is left of `changes` first. One pass over both.
std::vector<TScheduledChange> MergedChanges(std::span<const TScheduledChange> changes,
                                            std::span<const TScheduledChange> winning);

/// Replays a schedule's changes on a run: before each tick, the changes due
/// at it go into the parameters the tick reads, as the labels would hold
/// them, exactly as a scroll bar moved between two ticks. The batch runner
/// and the Python module step a schedule through here; the window and the
/// page move their scroll bars by it.
class TScheduleReplay {
 public:
  /// Replays changes of its own.
  explicit TScheduleReplay(std::vector<TScheduledChange> changes);
  /// Replays changes held elsewhere, which must outlive it: the runs of a
  /// sweep share their schedule's changes rather than copy them each.
  static TScheduleReplay Over(std::span<const TScheduledChange> changes);

  /// The changes that take effect at the tick numbered `tick`, each given
  /// once; changes for earlier ticks not asked for are passed over.
  std::span<const TScheduledChange> Due(std::uint32_t tick);
  /// Puts the changes due at the tick numbered `tick` into `params`.
  void BeforeTick(std::uint32_t tick, TChoiceParams& params);
  /// Changes not yet given.
  std::size_t Left() const { return All().size() - Next; }
  /// Those changes, in tick order.
  std::span<const TScheduledChange> Pending() const { return All().subspan(Next); }

 private:
  TScheduleReplay() = default;
  std::span<const TScheduledChange> All() const {
    return Owns ? std::span<const TScheduledChange>(Owned) : Borrowed;
  }

  std::vector<TScheduledChange> Owned;
  std::span<const TScheduledChange> Borrowed;
  bool Owns = true;  // a copy or a move keeps what it replays
  std::size_t Next = 0;
};
