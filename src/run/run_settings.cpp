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
