#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "market_choice.h"
#include "setting_values.h"
#include "world.h"

/// The settings of a run: five setup values, which a setup takes once, and
/// three parameters, which may change between any two ticks.
enum class TRunSetting : std::uint8_t {
  Markets,
  CellSize,
  Seed,
  Width,
  Height,
  Scale,
  TravelRate,
  ProdCost
};

/// How many settings a run has.
inline constexpr std::size_t kRunSettingCount = 8;

/// What a run is set up with, and the parameters its first tick uses. The
/// defaults are the window's first setup (DefaultWorldDef and TChoiceParams).
struct TRunSettings {
  TSetupValue Markets{std::to_string(DefaultWorldDef().MarketCount), DefaultWorldDef().MarketCount};
  TSetupValue CellSize{std::to_string(DefaultWorldDef().CellSize), DefaultWorldDef().CellSize};
  std::uint32_t Seed = DefaultWorldDef().Seed;  ///< the generator's state before the setup
  int Width = DefaultWorldDef().Width;
  int Height = DefaultWorldDef().Height;
  TChoiceParams Params{};  ///< the parameters of the form's first tick

  /// The setting's value as a number (a count as it is stored).
  double Value(TRunSetting setting) const;
};

/// The settings of the window's first setup, and of every run not told otherwise.
inline const TRunSettings kDefaultRunSettings{};

/// One value of a setting: the number a run uses, and for a count read as
/// the window's field reads it, the text as typed (the setup reads that text).
struct TSettingValue {
  double Number = 0.0;
  std::string Typed{};
};

/// What a setting is, and how each front end names, reads and shows it.
/// Every list of settings in the program (run files, options, Python keywords,
/// sweep columns, plot markers, the window's scroll bars) is made from the
/// table of these.
struct TSettingShape {
  TRunSetting Setting;
  /// In run files, sweep columns and Python keywords: "travel_rate".
  std::string_view Name;
  /// On the command lines: "--travel-rate".
  std::string_view Option;
  /// For people, in plots and messages: "travel rate".
  std::string_view Caption;
  /// What it is, for help texts: "travel expenses per pixel".
  std::string_view Meaning;
  /// What stands for its value in usage texts: "R".
  std::string_view Metavar;
  /// The values its reader takes, for usage texts ("0 or more"); empty when
  /// the meaning says it.
  std::string_view Values;
  /// Said after its default in usage texts ("read like the window's field").
  std::string_view Note;
  /// A setup value (given once, before the first tick), else a parameter.
  bool Setup;
  /// A real number (scale, travel rate), else a whole one.
  bool Real;
  /// A sweep may give it a list or a range of values (all but the drawing area).
  bool Swept;
  /// Each item of a list is read as typed, as the window's field reads it,
  /// rather than as a number (market count, cell size).
  bool Typed;
  /// Reads `text` into the setting of `settings` with the checks every front
  /// end shares: the reason when it cannot be used, else a note about how it
  /// was taken (a count kept in 16 bits), if any.
  TOutcome (*Read)(TRunSettings& settings, std::string_view text);
  /// The setting's value in `settings`.
  TSettingValue (*Get)(const TRunSettings& settings);
  /// Puts a value that `Read` gave into `settings`.
  void (*Set)(TRunSettings& settings, const TSettingValue& value);

  // A parameter has a label in the form, which the tick reads, and a scroll
  // bar that writes the label; a setup value has neither.

  /// True for a parameter (it has a label and a scroll bar in the form).
  bool HasBar() const { return BarText != nullptr; }
  /// The scroll bar's positions.
  int BarMin = 0;
  int BarMax = 0;
  /// The label's text at a position of the scroll bar.
  std::string (*BarText)(int position) = nullptr;
  /// The values the scroll bar can show, for messages.
  std::string_view BarValues = {};
};

/// The product cost's label text for a scroll bar position (the position).
std::string ProdKostText(int position);
/// The travel rate's label text for a scroll bar position (position / 500).
std::string FahrtKostText(int position);
/// The returns to scale's label text for a scroll bar position
/// (position / 1000 + 0.9).
std::string SkalenText(int position);

namespace setting_shapes {

// How the table reaches a setting in TRunSettings: a member, or a member of
// one of its members (a parameter in Params).
template <auto Outer, auto Inner = nullptr>
struct TPlace {
  template <typename Settings>
  static auto& Of(Settings& settings) {
    if constexpr (std::is_null_pointer_v<decltype(Inner)>) {
      return settings.*Outer;
    } else {
      return (settings.*Outer).*Inner;
    }
  }
};
template <auto Member>
using TParameter = TPlace<&TRunSettings::Params, Member>;

// Reads with a setting's reader into its place; the reason when it cannot,
// with a note about how the value was taken when it can.
template <typename Place, auto Reader>
TOutcome Read(TRunSettings& settings, std::string_view text) {
  auto read = Reader(text);
  if (!read.Value) return TOutcome::Refused(std::move(read.Message));
  Place::Of(settings) = std::move(*read.Value);
  return Done(std::move(read.Message));
}

// A count read as the window's field reads it.
template <TSetupField Field>
TResult<TSetupValue> ReadCount(std::string_view text) {
  return ReadSetupValue(Field, text);
}

// A number's value; a count's, with the text it was typed as.
template <typename Place>
TSettingValue Get(const TRunSettings& settings) {
  return {static_cast<double>(Place::Of(settings)), {}};
}
template <typename Place>
void Set(TRunSettings& settings, const TSettingValue& value) {
  auto& place = Place::Of(settings);
  place = static_cast<std::remove_reference_t<decltype(place)>>(value.Number);
}
template <typename Place>
TSettingValue GetCount(const TRunSettings& settings) {
  const TSetupValue& count = Place::Of(settings);
  return {static_cast<double>(count.Stored), count.Text};
}
template <typename Place>
void SetCount(TRunSettings& settings, const TSettingValue& value) {
  Place::Of(settings) = TSetupValue{value.Typed, static_cast<std::uint16_t>(value.Number)};
}

}  // namespace setting_shapes

/// Every setting once, setup values first: the order of run files. The names
/// are NUL-terminated literals: SettingName hands them on as C strings.
inline constexpr std::array<TSettingShape, kRunSettingCount> kSettingShapes = {{
    {.Setting = TRunSetting::Markets,
     .Name = "markets",
     .Option = "--markets",
     .Caption = "markets",
     .Meaning = "number of markets",
     .Metavar = "N",
     .Values = "",
     .Note = "read as in the window",
     .Setup = true,
     .Real = false,
     .Swept = true,
     .Typed = true,
     .Read = setting_shapes::Read<setting_shapes::TPlace<&TRunSettings::Markets>,
                                  setting_shapes::ReadCount<TSetupField::MarketCount>>,
     .Get = setting_shapes::GetCount<setting_shapes::TPlace<&TRunSettings::Markets>>,
     .Set = setting_shapes::SetCount<setting_shapes::TPlace<&TRunSettings::Markets>>},
    {.Setting = TRunSetting::CellSize,
     .Name = "cell_size",
     .Option = "--cell-size",
     .Caption = "cell size",
     .Meaning = "cell size in pixels",
     .Metavar = "C",
     .Values = "",
     .Note = "read as in the window",
     .Setup = true,
     .Real = false,
     .Swept = true,
     .Typed = true,
     .Read = setting_shapes::Read<setting_shapes::TPlace<&TRunSettings::CellSize>,
                                  setting_shapes::ReadCount<TSetupField::CellSize>>,
     .Get = setting_shapes::GetCount<setting_shapes::TPlace<&TRunSettings::CellSize>>,
     .Set = setting_shapes::SetCount<setting_shapes::TPlace<&TRunSettings::CellSize>>},
    {.Setting = TRunSetting::Seed,
     .Name = "seed",
     .Option = "--seed",
     .Caption = "seed",
     .Meaning = "the generator's starting state",
     .Metavar = "S",
     .Values = "0 to 4294967295",
     .Note = "",
     .Setup = true,
     .Real = false,
     .Swept = true,
     .Typed = false,
     .Read = setting_shapes::Read<setting_shapes::TPlace<&TRunSettings::Seed>, ReadSeed>,
     .Get = setting_shapes::Get<setting_shapes::TPlace<&TRunSettings::Seed>>,
     .Set = setting_shapes::Set<setting_shapes::TPlace<&TRunSettings::Seed>>},
    {.Setting = TRunSetting::Width,
     .Name = "width",
     .Option = "--width",
     .Caption = "width",
     .Meaning = "drawing area width in pixels",
     .Metavar = "W",
     .Values = "1 to 8192",
     .Note = "",
     .Setup = true,
     .Real = false,
     .Swept = false,
     .Typed = false,
     .Read = setting_shapes::Read<setting_shapes::TPlace<&TRunSettings::Width>, ReadAreaSide>,
     .Get = setting_shapes::Get<setting_shapes::TPlace<&TRunSettings::Width>>,
     .Set = setting_shapes::Set<setting_shapes::TPlace<&TRunSettings::Width>>},
    {.Setting = TRunSetting::Height,
     .Name = "height",
     .Option = "--height",
     .Caption = "height",
     .Meaning = "drawing area height in pixels",
     .Metavar = "H",
     .Values = "1 to 8192",
     .Note = "",
     .Setup = true,
     .Real = false,
     .Swept = false,
     .Typed = false,
     .Read = setting_shapes::Read<setting_shapes::TPlace<&TRunSettings::Height>, ReadAreaSide>,
     .Get = setting_shapes::Get<setting_shapes::TPlace<&TRunSettings::Height>>,
     .Set = setting_shapes::Set<setting_shapes::TPlace<&TRunSettings::Height>>},
    {.Setting = TRunSetting::Scale,
     .Name = "scale",
     .Option = "--scale",
     .Caption = "scale",
     .Meaning = "returns to scale",
     .Metavar = "X",
     .Values = "",
     .Note = "",
     .Setup = false,
     .Real = true,
     .Swept = true,
     .Typed = false,
     .Read = setting_shapes::Read<setting_shapes::TParameter<&TChoiceParams::Scale>, ReadScale>,
     .Get = setting_shapes::Get<setting_shapes::TParameter<&TChoiceParams::Scale>>,
     .Set = setting_shapes::Set<setting_shapes::TParameter<&TChoiceParams::Scale>>,
     .BarMin = 80,
     .BarMax = 400,
     .BarText = SkalenText,
     .BarValues = "0.98 to 1.3 in steps of 0.001"},
    {.Setting = TRunSetting::TravelRate,
     .Name = "travel_rate",
     .Option = "--travel-rate",
     .Caption = "travel rate",
     .Meaning = "travel expenses per pixel",
     .Metavar = "R",
     .Values = "0 or more",
     .Note = "",
     .Setup = false,
     .Real = true,
     .Swept = true,
     .Typed = false,
     .Read = setting_shapes::Read<setting_shapes::TParameter<&TChoiceParams::TravelRate>,
                                  ReadTravelRate>,
     .Get = setting_shapes::Get<setting_shapes::TParameter<&TChoiceParams::TravelRate>>,
     .Set = setting_shapes::Set<setting_shapes::TParameter<&TChoiceParams::TravelRate>>,
     .BarMin = 1,
     .BarMax = 100,
     .BarText = FahrtKostText,
     .BarValues = "0.002 to 0.2 in steps of 0.002"},
    {.Setting = TRunSetting::ProdCost,
     .Name = "prod_cost",
     .Option = "--prod-cost",
     .Caption = "product cost",
     .Meaning = "product costs",
     .Metavar = "P",
     .Values = "a whole number, 0 or more",
     .Note = "",
     .Setup = false,
     .Real = false,
     .Swept = true,
     .Typed = false,
     .Read =
         setting_shapes::Read<setting_shapes::TParameter<&TChoiceParams::ProdCost>, ReadProdCost>,
     .Get = setting_shapes::Get<setting_shapes::TParameter<&TChoiceParams::ProdCost>>,
     .Set = setting_shapes::Set<setting_shapes::TParameter<&TChoiceParams::ProdCost>>,
     .BarMin = 1,
     .BarMax = 500,
     .BarText = ProdKostText,
     .BarValues = "whole numbers from 1 to 500"},
}};

/// The setting's shape.
constexpr const TSettingShape& ShapeOf(TRunSetting setting) {
  return kSettingShapes[static_cast<std::size_t>(setting)];
}

/// The setting with that name (run files, keywords); nothing for none.
std::optional<TRunSetting> SettingNamed(std::string_view name);
/// The setting with that command-line option; nothing for none.
std::optional<TRunSetting> SettingOfOption(std::string_view option);
/// The names of every setting, for messages: "markets, cell_size, ...".
std::string SettingNames();

/// How many settings a sweep may give lists or ranges of.
inline constexpr std::size_t kSweptSettingCount = [] {
  std::size_t n = 0;
  for (const TSettingShape& shape : kSettingShapes) n += shape.Swept ? 1 : 0;
  return n;
}();

/// The settings a sweep goes through, slowest first: the setup values, then
/// the parameters, then the seed, which varies fastest (with its repeats). A
/// sweep's runs are numbered in this order and its rows' leading columns name
/// them so.
inline constexpr std::array<TRunSetting, kSweptSettingCount> kSweptSettings = [] {
  std::array<TRunSetting, kSweptSettingCount> settings{};
  std::size_t n = 0;
  for (const bool setup : {true, false})
    for (const TSettingShape& shape : kSettingShapes)
      if (shape.Swept && shape.Setup == setup && shape.Setting != TRunSetting::Seed)
        settings[n++] = shape.Setting;
  settings[n] = TRunSetting::Seed;
  return settings;
}();

/// How many parameters a run has.
inline constexpr std::size_t kParameterCount = [] {
  std::size_t n = 0;
  for (const TSettingShape& shape : kSettingShapes) n += shape.Setup ? 0 : 1;
  return n;
}();

/// The parameters, in the order of the form's parameter box.
inline constexpr std::array<TRunSetting, kParameterCount> kParameters = [] {
  std::array<TRunSetting, kParameterCount> settings{};
  std::size_t n = 0;
  for (const TSettingShape& shape : kSettingShapes)
    if (!shape.Setup) settings[n++] = shape.Setting;
  return settings;
}();

/// The setting's name in run files: markets, cell_size, seed, width, height,
/// scale, travel_rate, prod_cost.
inline const char* SettingName(TRunSetting setting) { return ShapeOf(setting).Name.data(); }
/// True for the setup values (markets, cell size, seed, width, height).
inline bool IsSetupSetting(TRunSetting setting) { return ShapeOf(setting).Setup; }

/// The parameter's text in its label, as the tick reads it (15 significant
/// digits, the user's decimal separator).
std::string LabelText(TRunSetting parameter, double value);

/// The setting's lines in a program's usage text: its option, what it is,
/// `values` (what it takes there, its reader's values when empty) and its
/// default; "*" after the metavariable when `sweeps` (a list or a range
/// makes a sweep).
std::string SettingUsage(const TSettingShape& shape, std::string_view values, bool sweeps);

/// The parameter's value as a tick reads it from its label's text (throws
/// platform::EConvertError for a text that is not a number of its kind, as
/// the form's tick does).
double ReadLabel(TRunSetting parameter, std::string_view text);

/// The parameters as the form's labels hold them: each written as its label
/// shows it and read back as a tick reads it (15 significant digits). A run
/// without a form ticks with these.
TChoiceParams LabelledParams(const TChoiceParams& params);

/// The scroll bar position at which the parameter's label shows `value`;
/// nothing when no position does.
std::optional<int> BarPositionOf(TRunSetting parameter, double value);

/// The definition of the world of `settings`, with its counts as stored.
TWorldDef WorldDefOf(const TRunSettings& settings);

/// A run without a form: its world, and the parameters its next tick reads
/// (as the form's labels would hold them).
struct TRunWorld {
  std::unique_ptr<TWorld> World;
  TChoiceParams Params;

  /// One tick with the parameters held.
  void Tick() { World->Tick(Params); }
};

/// The run of `settings`, set up as the window sets up its run (the counts
/// read from their texts as the window's fields read them). The user-facing
/// reason when a setting cannot be used; with the run, a note in Message
/// where a value was taken otherwise than typed (a count modulo 65536).
TResult<TRunWorld> SetUpWorld(const TRunSettings& settings);
