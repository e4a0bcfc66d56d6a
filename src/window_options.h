#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TMovePlate;

/// What the window's command line asks of the first setup. Scroll bar
/// positions stand for the parameters, so every value is one the window can
/// show.
struct TWindowOptions {
  std::string Markets = "10";  ///< as typed into the field
  std::string CellSize = "6";
  std::optional<std::uint32_t> Seed;
  std::optional<int> ScalePosition;   ///< of SB_Skalen
  std::optional<int> TravelPosition;  ///< of SB_FahrtKost
  std::optional<int> ProdCostPosition;
  bool Stopped = false;  ///< open with the timer off
  bool Plots = false;    ///< open with the plots panel shown
};

/// The outcome of reading the command line: options, or an error that names
/// the option, or a request for help.
struct TWindowArgs {
  std::optional<TWindowOptions> Options;
  std::string Error;
  bool Help = false;
};

/// Reads the arguments after the program name.
TWindowArgs ParseWindowArgs(const std::vector<std::string>& args);

/// The usage text.
const char* WindowUsage();

/// Reads a generator state: a whole number from 0 to 4294967295, blanks
/// around allowed. Nothing, with the reason in `error`, for any other text.
std::optional<std::uint32_t> ReadSeed(const std::string& text, std::string& error);

/// Puts the options into the window's fields, scroll bars, generator and
/// timer, where the first setup reads them. Call before the window is created.
void ApplyWindowOptions(TMovePlate& plate, const TWindowOptions& options);
