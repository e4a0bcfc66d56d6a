#include "run_settings.h"

#include <algorithm>

#include "setup_settings.h"
#include "text.h"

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
      end = text.rfind(' ', at + (kWidth - line.size()));
      if (end == std::string::npos || end <= at) end = text.find(' ', at);
      if (end == std::string::npos) end = text.size();
    }
    line.append(text, at, end - at);
    out += line + '\n';
    line.assign(kIndent, ' ');
    at = end < text.size() ? end + 1 : end;
  }
  return out;
}

std::string LabelText(TRunSetting parameter, double value) {
  if (ShapeOf(parameter).Real) return platform::FloatToStr(value);
  return platform::IntToStr(static_cast<long long>(value));
}

void SetParameters(TMovePlate& plate, const TChoiceParams& params) {
  TRunSettings settings;
  settings.Params = params;
  for (const TRunSetting parameter : kParameters) {
    const TSettingShape& shape = ShapeOf(parameter);
    (plate.*shape.Label).SetCaption(LabelText(parameter, shape.Get(settings).Number));
  }
}

std::unique_ptr<TMovePlate> SetUpRun(const TRunSettings& settings, std::string& message) {
  const TSetupCheck check = CheckSetupSettings(settings.Markets.Text, settings.CellSize.Text);
  message = check.Message;
  if (!check.Value) return nullptr;
  if (settings.Width <= 0 || settings.Height <= 0) {
    message = "drawing area: " + platform::IntToStr(settings.Width) + " x " +
              platform::IntToStr(settings.Height) + " pixels has no room for a grid.";
    return nullptr;
  }

  auto plate = std::make_unique<TMovePlate>();
  plate->Timer1.SetEnabled(false);  // the caller ticks
  plate->ZeichenPanel.SetBounds(plate->ZeichenPanel.Left(), plate->ZeichenPanel.Top(),
                                settings.Width, settings.Height);
  plate->Edit_anzAg.SetText(settings.Markets.Text);
  plate->Edit_size.SetText(settings.CellSize.Text);
  // Markets start at the product cost as their price: give the scroll bar
  // room for any cost asked for.
  const int cost = settings.Params.ProdCost;
  plate->SB_ProdKost.SetParams(cost, std::min(1, cost), std::max(500, cost));
  plate->RandomGen.State = settings.Seed;
  if (!plate->DoSetup()) return nullptr;
  SetParameters(*plate, settings.Params);
  return plate;
}
