#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "facsSteer.h"

/// A world to run without the window on screen: the settings a user would type
/// or pick, the generator's starting state and the drawing area's size. The
/// defaults reproduce the first setup after the program starts.
struct TScenario {
  std::string Markets = "10";  ///< market count as typed
  std::string CellSize = "6";  ///< cell size as typed
  double Scale = 1.0;
  double TravelRate = 0.05;
  int ProdCost = 100;
  std::uint32_t Seed = 0;  ///< the generator's state before the setup
  int Width = 404;         ///< drawing area
  int Height = 404;
};

/// Builds the run of a scenario on a window that is never shown: the same code
/// the program runs. Returns nullptr and the user-facing reason in `message`
/// when a setting cannot be used; on success `message` may hold a note (e.g. a
/// count taken modulo 65536).
std::unique_ptr<TMovePlate> SetUpScenario(const TScenario& scenario, std::string& message);

/// Writes the three parameters into the run's labels, where the choice step
/// reads them at the next tick (a value shows with 15 significant digits).
void SetScenarioParams(TMovePlate& plate, double scale, double travelRate, int prodCost);

/// The value the choice step reads back after `value` was written into a
/// parameter label: the label keeps 15 significant digits, so 0.1 + 0.2 comes
/// back as 0.3. Tables of results report this value, the one the run used.
double LabelledValue(double value);
