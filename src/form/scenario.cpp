/*
 * Builds a run on a form that is never shown. SetUpScenario checks the typed settings and the
 * drawing area, fills the fields and the generator of a fresh form, and lets the form's own
 * DoSetup build the world. The parameters go into the labels last, and from there each tick reads
 * them.
 */
#include "scenario.h"

#include <algorithm>

#include "setup_settings.h"
#include "text.h"

void SetScenarioParams(TMovePlate& plate, double scale, double travelRate, int prodCost) {
  plate.Lbl_Skalen.SetCaption(platform::FloatToStr(scale));
  plate.Lbl_FahrtKost.SetCaption(platform::FloatToStr(travelRate));
  plate.Lbl_ProdKost.SetCaption(ProdKostText(prodCost));
}

double LabelledValue(double value) { return platform::StrToFloat(platform::FloatToStr(value)); }

std::unique_ptr<TMovePlate> SetUpScenario(const TScenario& scenario, std::string& message) {
  const TSetupCheck check = CheckSetupSettings(scenario.Markets, scenario.CellSize);
  message = check.Message;
  if (!check.Value) return nullptr;
  if (scenario.Width <= 0 || scenario.Height <= 0) {
    message = "drawing area: " + platform::IntToStr(scenario.Width) + " x " +
              platform::IntToStr(scenario.Height) + " pixels has no room for a grid.";
    return nullptr;
  }

  auto plate = std::make_unique<TMovePlate>();
  plate->Timer1.SetEnabled(false);  // the caller ticks
  plate->ZeichenPanel.SetBounds(plate->ZeichenPanel.Left(), plate->ZeichenPanel.Top(),
                                scenario.Width, scenario.Height);
  plate->Edit_anzAg.SetText(scenario.Markets);
  plate->Edit_size.SetText(scenario.CellSize);
  // Markets start at the product cost as their price: give the scroll bar
  // room for any cost asked for.
  plate->SB_ProdKost.SetParams(scenario.ProdCost, std::min(1, scenario.ProdCost),
                               std::max(500, scenario.ProdCost));
  // Has to come before DoSetup, which draws the markets' places from this generator; the same seed
  // then gives the same places.
  plate->RandomGen.State = scenario.Seed;
  if (!plate->DoSetup()) return nullptr;
  // Sets the labels directly, so a scale or travel rate need not fall on a scroll bar position.
  SetScenarioParams(*plate, scenario.Scale, scenario.TravelRate, scenario.ProdCost);
  return plate;
}
