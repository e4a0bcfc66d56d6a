/*
 * Turns settings into text and back, and at the end into a world ready to tick. Lookups, usage
 * lines, label texts and scroll bar positions all take a setting's kind from the shape table. A
 * run's parameters go through LabelText and ReadLabel before a tick uses them, so they hold only
 * what a label can show.
 */
#include "run_settings.h"

#include <algorithm>
#include <array>
#include <memory>
#include <utility>
#include <vector>

#include "setup_settings.h"
#include "text.h"

std::optional<TRunSetting> SettingNamed(std::string_view name) {
  for (const TSettingShape& shape : kSettingShapes)
    if (shape.Name == name) return shape.Setting;
  return std::nullopt;
}

// The leading dashes are part of the match: "--scale" is found, "scale" is not.
std::optional<TRunSetting> SettingOfOption(std::string_view option) {
  for (const TSettingShape& shape : kSettingShapes)
    if (shape.Option == option) return shape.Setting;
  return std::nullopt;
}

std::string SettingNames() {
  std::string names;
  for (const TSettingShape& shape : kSettingShapes) {
    if (!names.empty()) names += ", ";
    names += shape.Name;
  }
  return names;
}

double TRunSettings::Value(TRunSetting setting) const { return ShapeOf(setting).Get(*this).Number; }

std::string SettingUsage(const TSettingShape& shape, std::string_view values, bool sweeps) {
  constexpr std::size_t kIndent = 21;
  constexpr std::size_t kWidth = 80;
  std::string line = "  ";
  line.append(shape.Option).append(" ").append(shape.Metavar);
  if (sweeps) line += '*';
  // Pads to column 21, where wrapped lines start too; a longer option still gets one space after
  // it.
  line.resize(std::max(line.size() + 1, kIndent), ' ');
  if (values.empty()) values = shape.Values;
  std::string text(shape.Meaning);
  if (!values.empty()) text.append(", ").append(values);
  const double value = kDefaultRunSettings.Value(shape.Setting);
  text.append(" (default ")
      .append(shape.Real ? platform::ShortestDotDecimal(value)
                         : std::to_string(static_cast<long long>(value)))
      .append(")");
  if (!shape.Note.empty()) text.append(", ").append(shape.Note);
  // Words wrapped to the width, later lines under the first.
  std::string out;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.size();
    if (line.size() + (end - at) > kWidth) {
      // An indented line has room for 80 - 21 = 59 characters. The search may start at the
      // character just after them, so a word that ends exactly at the width still fits.
      end = text.rfind(' ', at + (kWidth - line.size()));
      // A word wider than the room is not split: the line runs on to the next space or to the end
      // of the text.
      if (end == std::string::npos || end <= at) end = text.find(' ', at);
      if (end == std::string::npos) end = text.size();
    }
    line.append(text, at, end - at);
    out += line + '\n';
    line.assign(kIndent, ' ');
    // Steps over the space at which the line was broken.
    at = end < text.size() ? end + 1 : end;
  }
  return out;
}

std::string LabelText(TRunSetting parameter, double value) {
  if (ShapeOf(parameter).Real) return platform::FloatToStr(value);
  return platform::IntToStr(static_cast<long long>(value));
}

std::string ProdKostText(int position) { return platform::IntToStr(position); }

std::string FahrtKostText(int position) {
  // Worked in extended precision, then shown with 15 significant digits.
  return platform::FloatToStr(static_cast<long double>(position * 2) / 1000.0L);
}

std::string SkalenText(int position) {
  // Position 80 gives 0.08 + 1 - 0.1 = 0.98, and position 400 gives 1.3.
  return platform::FloatToStr(static_cast<long double>(position) / 1000.0L + 1.0L - 0.1L);
}

double ReadLabel(TRunSetting parameter, std::string_view text) {
  if (ShapeOf(parameter).Real) return platform::StrToFloat(text);
  return platform::StrToInt(text);
}

TChoiceParams LabelledParams(const TChoiceParams& params) {
  TRunSettings settings;
  settings.Params = params;
  // A scale of 0.1234567890123456 comes back as 0.123456789012346.
  for (const TRunSetting parameter : kParameters) {
    const TSettingShape& shape = ShapeOf(parameter);
    shape.Set(settings,
              {ReadLabel(parameter, LabelText(parameter, settings.Value(parameter))), {}});
  }
  return settings.Params;
}

std::optional<int> BarPositionOf(TRunSetting parameter, double value) {
  // Each bar's values by position, sorted by value, made once: a run file's
  // changes are looked up by the million. A value two positions show (none
  // does) would find the first.
  using TPositions = std::vector<std::pair<double, int>>;
  static const std::array<TPositions, kRunSettingCount> kByValue = [] {
    std::array<TPositions, kRunSettingCount> tables;
    for (const TSettingShape& shape : kSettingShapes) {
      // Setup values keep an empty table, so looking one up finds no position.
      if (!shape.HasBar()) continue;
      TPositions& table = tables[static_cast<std::size_t>(shape.Setting)];
      // The keys are read back from the label texts, not computed from the positions, so they
      // equal to the bit what a tick reads at that position.
      for (int p = shape.BarMin; p <= shape.BarMax; ++p)
        table.emplace_back(ReadLabel(shape.Setting, shape.BarText(p)), p);
      std::stable_sort(table.begin(), table.end(),
                       [](const auto& a, const auto& b) { return a.first < b.first; });
    }
    return tables;
  }();
  const TPositions& table = kByValue[static_cast<std::size_t>(parameter)];
  const auto at = std::lower_bound(table.begin(), table.end(), value,
                                   [](const auto& entry, double v) { return entry.first < v; });
  // Only an exact match counts: a scale of 1.0005 lands on the entry for 1.001 and gives nothing.
  if (at == table.end() || at->first != value) return std::nullopt;
  return at->second;
}

TWorldDef WorldDefOf(const TRunSettings& settings) {
  TWorldDef def;
  // Takes the counts from Stored and ignores their texts, so Stored must be up to date before the
  // call.
  def.MarketCount = settings.Markets.Stored;
  def.CellSize = settings.CellSize.Stored;
  def.Width = settings.Width;
  def.Height = settings.Height;
  def.Seed = settings.Seed;
  def.FirstCost = settings.Params.ProdCost;
  return def;
}

TResult<TRunWorld> SetUpWorld(const TRunSettings& settings) {
  using TSetUp = TResult<TRunWorld>;
  // The counts are read from their texts here, whatever Stored holds.
  const TSetupCheck check = CheckSetupSettings(settings.Markets.Text, settings.CellSize.Text);
  if (!check.Value) return TSetUp::Refused(check.Message);
  if (settings.Width <= 0 || settings.Height <= 0)
    return TSetUp::Refused("drawing area: " + platform::IntToStr(settings.Width) + " x " +
                           platform::IntToStr(settings.Height) + " pixels has no room for a grid.");
  // WorldDefOf reads Stored, so the checked counts go into a copy first: a text of 65546 is set up
  // as 10 markets.
  TRunSettings stored = settings;
  stored.Markets.Stored = check.Value->MarketCount;
  stored.CellSize.Stored = check.Value->CellSize;
  TRunWorld run{std::make_unique<TWorld>(), LabelledParams(settings.Params)};
  run.World->Setup(WorldDefOf(stored));
  return {std::move(run),
          JoinMessages(check.Message,
                       EmptyGridNote(check.Value->CellSize, settings.Width, settings.Height))};
}
