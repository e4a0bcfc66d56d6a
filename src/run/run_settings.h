#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "market_choice.h"
#include "scenario.h"
#include "setting_values.h"

/// The settings of a run: five setup values, which a setup takes once, and
/// three parameters, which may change between any two ticks.
enum class TRunSetting { Markets, CellSize, Seed, Width, Height, Scale, TravelRate, ProdCost };

/// How many settings a run has.
inline constexpr std::size_t kRunSettingCount = 8;

/// The side of the form's drawing area in pixels, which every run has unless
/// told otherwise.
inline constexpr int kDesignAreaSide = 404;

/// What a run is set up with, and the parameters its first tick uses. The
/// defaults are the window's first setup.
struct TRunSettings {
  TSetupValue Markets{"10", 10};
  TSetupValue CellSize{"6", 6};
  std::uint32_t Seed = 0;  ///< the generator's state before the setup
  int Width = kDesignAreaSide;
  int Height = kDesignAreaSide;
  TChoiceParams Params;  ///< scale 1, travel rate 0.05, product cost 100

  /// The setting's value as a number (a count as it is stored).
  double Value(TRunSetting setting) const;
  /// The world these settings set up.
  TScenario Scenario() const;
};

/// The settings of the window's first setup, and of every run not told otherwise.
inline const TRunSettings kDefaultRunSettings{};

/// What a setting is, and how each front end names and reads it. Every list
/// of settings in the program (run files, options, Python keywords, sweep
/// columns, plot markers) is made from the table of these.
struct TSettingShape {
  TRunSetting Setting;
  /// In run files, sweep columns and Python keywords: "travel_rate".
  std::string_view Name;
  /// On the command lines: "--travel-rate".
  std::string_view Option;
  /// For people, in plots and messages: "travel rate".
  std::string_view Caption;
  /// A setup value (given once, before the first tick), else a parameter.
  bool Setup;
  /// A real number (scale, travel rate), else a whole one.
  bool Real;
  /// Reads `text` into the setting of `settings` with the checks every front
  /// end shares; the reason when it cannot be used, with a note about how it
  /// was taken (a count kept in 16 bits) in `note`.
  std::string (*Read)(TRunSettings& settings, std::string_view text, std::string& note);
};

/// Every setting once, setup values first: the order of run files.
extern const std::array<TSettingShape, kRunSettingCount> kSettingShapes;

/// The setting's shape.
const TSettingShape& ShapeOf(TRunSetting setting);
/// The setting with that name (run files, keywords); nothing for none.
std::optional<TRunSetting> SettingNamed(std::string_view name);
/// The setting with that command-line option; nothing for none.
std::optional<TRunSetting> SettingOfOption(std::string_view option);
/// The names of every setting, for messages: "markets, cell_size, ...".
std::string SettingNames();

/// The setting's name in run files: markets, cell_size, seed, width, height,
/// scale, travel_rate, prod_cost.
inline const char* SettingName(TRunSetting setting) { return ShapeOf(setting).Name.data(); }
/// True for the setup values (markets, cell size, seed, width, height).
inline bool IsSetupSetting(TRunSetting setting) { return ShapeOf(setting).Setup; }
