#include "run_settings.h"

namespace {

// Reads with a setting's reader into `into`; the reason when it cannot.
template <typename T, typename U>
std::string Take(TResult<T> read, U& into, std::string& note) {
  if (!read.Value) return std::move(read.Message);
  note = std::move(read.Message);
  into = std::move(*read.Value);
  return {};
}

}  // namespace

// The names are NUL-terminated literals: SettingName hands them on as C strings.
const std::array<TSettingShape, kRunSettingCount> kSettingShapes = {{
    {TRunSetting::Markets, "markets", "--markets", "markets", true, false,
     [](TRunSettings& s, std::string_view text, std::string& note) {
       return Take(ReadSetupValue(TSetupField::MarketCount, text), s.Markets, note);
     }},
    {TRunSetting::CellSize, "cell_size", "--cell-size", "cell size", true, false,
     [](TRunSettings& s, std::string_view text, std::string& note) {
       return Take(ReadSetupValue(TSetupField::CellSize, text), s.CellSize, note);
     }},
    {TRunSetting::Seed, "seed", "--seed", "seed", true, false,
     [](TRunSettings& s, std::string_view text, std::string& note) {
       return Take(ReadSeed(text), s.Seed, note);
     }},
    {TRunSetting::Width, "width", "--width", "width", true, false,
     [](TRunSettings& s, std::string_view text, std::string& note) {
       return Take(ReadAreaSide(text), s.Width, note);
     }},
    {TRunSetting::Height, "height", "--height", "height", true, false,
     [](TRunSettings& s, std::string_view text, std::string& note) {
       return Take(ReadAreaSide(text), s.Height, note);
     }},
    {TRunSetting::Scale, "scale", "--scale", "scale", false, true,
     [](TRunSettings& s, std::string_view text, std::string& note) {
       return Take(ReadScale(text), s.Params.Scale, note);
     }},
    {TRunSetting::TravelRate, "travel_rate", "--travel-rate", "travel rate", false, true,
     [](TRunSettings& s, std::string_view text, std::string& note) {
       return Take(ReadTravelRate(text), s.Params.TravelRate, note);
     }},
    {TRunSetting::ProdCost, "prod_cost", "--prod-cost", "product cost", false, false,
     [](TRunSettings& s, std::string_view text, std::string& note) {
       return Take(ReadProdCost(text), s.Params.ProdCost, note);
     }},
}};

const TSettingShape& ShapeOf(TRunSetting setting) {
  return kSettingShapes[static_cast<std::size_t>(setting)];
}

std::optional<TRunSetting> SettingNamed(std::string_view name) {
  for (const TSettingShape& shape : kSettingShapes)
    if (shape.Name == name) return shape.Setting;
  return std::nullopt;
}

std::optional<TRunSetting> SettingOfOption(std::string_view option) {
  for (const TSettingShape& shape : kSettingShapes)
    if (shape.Option == option) return shape.Setting;
  return std::nullopt;
}

std::string SettingNames() {
  std::string names;
  for (const TSettingShape& shape : kSettingShapes)
    names += (names.empty() ? "" : ", ") + std::string(shape.Name);
  return names;
}

double TRunSettings::Value(TRunSetting setting) const {
  switch (setting) {
    case TRunSetting::Markets:
      return Markets.Stored;
    case TRunSetting::CellSize:
      return CellSize.Stored;
    case TRunSetting::Seed:
      return Seed;
    case TRunSetting::Width:
      return Width;
    case TRunSetting::Height:
      return Height;
    case TRunSetting::Scale:
      return Params.Scale;
    case TRunSetting::TravelRate:
      return Params.TravelRate;
    case TRunSetting::ProdCost:
      return Params.ProdCost;
  }
  return 0.0;
}

TScenario TRunSettings::Scenario() const {
  return {.Markets = Markets.Text,
          .CellSize = CellSize.Text,
          .Scale = Params.Scale,
          .TravelRate = Params.TravelRate,
          .ProdCost = Params.ProdCost,
          .Seed = Seed,
          .Width = Width,
          .Height = Height};
}
