#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "market_choice.h"
#include "scenario.h"
#include "setting_values.h"

class TMovePlate;

/// The settings of a run: five setup values, which a setup takes once, and
/// three parameters, which may change between any two ticks.
enum class TRunSetting { Markets, CellSize, Seed, Width, Height, Scale, TravelRate, ProdCost };

/// Every setting, setup values first.
inline constexpr std::array<TRunSetting, 8> kRunSettings = {
    TRunSetting::Markets, TRunSetting::CellSize, TRunSetting::Seed,       TRunSetting::Width,
    TRunSetting::Height,  TRunSetting::Scale,    TRunSetting::TravelRate, TRunSetting::ProdCost};

/// The setting's name in run files: markets, cell_size, seed, width, height,
/// scale, travel_rate, prod_cost.
const char* SettingName(TRunSetting setting);
/// True for the setup values (markets, cell size, seed, width, height).
bool IsSetupSetting(TRunSetting setting);

/// A parameter takes a new value from one tick on.
struct TScheduledChange {
  std::uint32_t Tick = 0;  ///< the first tick that uses the value, counted from 0
  TRunSetting Parameter = TRunSetting::Scale;  ///< scale, travel rate or product cost
  double Value = 0.0;                          ///< as the run uses it (a product cost is whole)
  int Line = 0;  ///< the run file's line that gave it; 0 when not from a file
};

/// A run as it can be reproduced: what it was set up from, the parameters
/// its first tick uses, and every later change of them in tick order.
struct TRunSchedule {
  TSetupValue Markets{"10", 10};
  TSetupValue CellSize{"6", 6};
  std::uint32_t Seed = 0;  ///< the generator's state before the setup
  int Width = 404;         ///< drawing area
  int Height = 404;
  TChoiceParams Start;  ///< the parameters from tick 0 on, until a change
  /// Changes from tick 1 on, in tick order, each parameter at most once per tick.
  std::vector<TScheduledChange> Changes;
  /// Which settings were given for tick 0, by kRunSettings' order: the
  /// others keep their defaults, or what else sets them.
  std::array<bool, kRunSettings.size()> Given{};
  /// The line of a run file that gave each setting for tick 0; 0 when none did.
  std::array<int, kRunSettings.size()> StartLines{};

  /// True when the setting was given (for tick 0 or later).
  bool Gives(TRunSetting setting) const;
  /// The world the run starts as.
  TScenario Scenario() const;
  /// The setting's value at tick 0, as a number.
  double StartValue(TRunSetting setting) const;
};

/// Replays a schedule's changes on a run: before each tick, the changes due
/// at it go where the tick reads the parameters (the labels), exactly as a
/// scroll bar moved between two ticks. The batch runner, the window and the
/// Python module all step a schedule through here.
class TScheduleReplay {
 public:
  explicit TScheduleReplay(std::vector<TScheduledChange> changes);

  /// The changes that take effect at the tick numbered `tick`, each given
  /// once; changes for earlier ticks not asked for are passed over.
  std::span<const TScheduledChange> Due(std::uint32_t tick);
  /// Writes the changes due at the run's next tick into its labels.
  void BeforeTick(TMovePlate& plate);
  /// Changes not yet given.
  std::size_t Left() const { return Changes.size() - Next; }

 private:
  std::vector<TScheduledChange> Changes;
  std::size_t Next = 0;
};
