/*
 * Turns the window's command line into checked options and puts them into the controls.
 * ParseWindowArgs first collects the arguments by name, then runs a table of readers over them; a
 * reader throws TBadValue for text it refuses, and the first one caught becomes the error. Real
 * parameters are turned into scroll bar positions by comparing them with the labels.
 * ApplyWindowOptions then sets the fields, bars, generator and timer, which has to happen before
 * the first setup reads them.
 */
#include "window_options.h"

#include <charconv>
#include <functional>
#include <map>

#include "facsSteer.h"
#include "setup_settings.h"
#include "text.h"

namespace {

const char* const kUsage = R"(Usage: tomvelar [options]

Opens the window. The first setup takes these settings; the window's fields
and scroll bars show them.

  --markets N        number of markets (default 10), read like the window's field
  --cell-size C      cell size in pixels (default 6), read like the window's field
  --seed S           the generator's state for the first setup, 0 to 4294967295
                     (default 0)
  --scale X          returns to scale, 0.98 to 1.3 in steps of 0.001 (default 1)
  --travel-rate R    travel expenses, 0.002 to 0.2 in steps of 0.002 (default 0.05)
  --prod-cost P      product costs, a whole number from 1 to 500 (default 100)
  --stopped          open with the run stopped (Run > Start / Stop, or F5, starts it)
  --plots            open the Plots panel (View > Plots): the market structure
                     over the run
  --help             this text

Numbers use a full stop as decimal separator, whatever the locale.
Exit status: 0 closed, 2 bad arguments.
)";

// Thrown by the readers and their helpers, and caught in ParseWindowArgs, which puts the option's
// name in front of the message.
struct TBadValue {
  std::string Message;
};

/// A parameter on a scroll bar: positions Min..Max, and the label text each
/// position shows.
struct TBarScale {
  int Min;
  int Max;
  std::function<std::string(int)> Text;
  const char* Range;
};

/// The position whose label holds exactly `text`'s number: the label's own
/// text, read back, decides, for that is what the choice step reads.
int BarPosition(const std::string& text, const TBarScale& bar) {
  // The argument is read with a full stop in any locale, while the label is read back with the
  // current separator. Both end as the same double, so the exact comparison holds: 0.05 finds
  // travel position 25, and 0.051 lies between two positions and is refused.
  const auto value = platform::TryParseDotDecimal(text);
  if (!value) throw TBadValue{"\"" + text + "\" is not a number"};
  for (int p = bar.Min; p <= bar.Max; ++p)
    if (platform::StrToFloat(bar.Text(p)) == *value) return p;
  throw TBadValue{text + " is not a value its scroll bar can show: " + bar.Range};
}

// The setting not under test is given as "1", so a refusal concerns the text at hand. The text is
// returned as typed, because it goes into the field unchanged.
std::string SetupText(const std::string& text, bool isMarkets) {
  const TSetupCheck check =
      isMarkets ? CheckSetupSettings(text, "1") : CheckSetupSettings("1", text);
  if (!check.Settings) throw TBadValue{check.Message};
  return text;
}

}  // namespace

const char* WindowUsage() { return kUsage; }

std::optional<std::uint32_t> ReadSeed(const std::string& text, std::string& error) {
  std::uint32_t seed = 0;
  std::string_view digits = text;
  while (!digits.empty() && digits.front() == ' ') digits.remove_prefix(1);
  while (!digits.empty() && digits.back() == ' ') digits.remove_suffix(1);
  const char* end = digits.data() + digits.size();
  // Reads without regard to the locale and takes no sign, so "-1" and "+1" fail. 4294967296 is out
  // of range, and "12x" stops before the end; both are refused by the checks below.
  const auto [ptr, ec] = std::from_chars(digits.data(), end, seed);
  if (digits.empty() || ec != std::errc() || ptr != end) {
    error = "\"" + text + "\" is not a whole number from 0 to 4294967295";
    return std::nullopt;
  }
  return seed;
}

// Help ends the reading at once, but an error in an earlier argument is returned before it.
// Options is filled when every reader has succeeded, so a caller never gets half of them.
TWindowArgs ParseWindowArgs(const std::vector<std::string>& args) {
  TWindowArgs result;
  std::map<std::string, std::string> given;
  const std::map<std::string, bool> takesValue = {
      {"--markets", true},  {"--cell-size", true},   {"--seed", true},
      {"--scale", true},    {"--travel-rate", true}, {"--prod-cost", true},
      {"--stopped", false}, {"--plots", false},      {"--schedule", true}};
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--help" || arg == "-h") {
      result.Help = true;
      return result;
    }
    const auto equals = arg.find('=');
    // Without an equals sign the position is npos, and the name is the whole argument.
    const std::string name = arg.substr(0, equals);
    const auto def = arg.starts_with("--") ? takesValue.find(name) : takesValue.end();
    if (def == takesValue.end()) {
      result.Error =
          arg.starts_with("-") ? name + ": unknown option" : "\"" + arg + "\": unexpected argument";
      return result;
    }
    // A repeated option is refused, so that neither value silently wins.
    if (given.contains(name)) {
      result.Error = name + ": given more than once";
      return result;
    }
    std::string value;
    if (!def->second) {
      if (equals != std::string::npos) {
        result.Error = name + ": takes no value";
        return result;
      }
    } else if (equals != std::string::npos) {
      // Everything after the first equals sign is the value, even nothing: "--seed=" passes an
      // empty text, which ReadSeed then refuses.
      value = arg.substr(equals + 1);
    } else if (i + 1 < args.size() && !args[i + 1].starts_with("--")) {
      // The next argument is consumed as the value unless it begins with two dashes. So "--seed
      // -5" reaches the reader and is refused as a number, while "--seed --stopped" lacks a value.
      value = args[++i];
    } else {
      result.Error = name + ": needs a value";
      return result;
    }
    given[name] = value;
  }

  TWindowOptions options;
  const TBarScale scale{80, 400, SkalenText, "0.98 to 1.3 in steps of 0.001"};
  const TBarScale travel{1, 100, FahrtKostText, "0.002 to 0.2 in steps of 0.002"};
  const TBarScale prodCost{1, 500, ProdKostText, "whole numbers from 1 to 500"};
  // Readers in the order errors are reported.
  const std::pair<const char*, std::function<void(const std::string&)>> readers[] = {
      {"--schedule",
       [](const std::string&) {
         throw TBadValue{"replaying a schedule is not available in this version of the window"};
       }},
      {"--markets", [&](const std::string& v) { options.Markets = SetupText(v, true); }},
      {"--cell-size", [&](const std::string& v) { options.CellSize = SetupText(v, false); }},
      {"--seed",
       [&](const std::string& v) {
         std::string error;
         options.Seed = ReadSeed(v, error);
         if (!options.Seed) throw TBadValue{error};
       }},
      {"--scale", [&](const std::string& v) { options.ScalePosition = BarPosition(v, scale); }},
      {"--travel-rate",
       [&](const std::string& v) { options.TravelPosition = BarPosition(v, travel); }},
      {"--prod-cost",
       [&](const std::string& v) { options.ProdCostPosition = BarPosition(v, prodCost); }},
      {"--stopped", [&](const std::string&) { options.Stopped = true; }},
      {"--plots", [&](const std::string&) { options.Plots = true; }},
  };
  // Goes by the table's order and not by the command line's: with both --prod-cost and --seed
  // wrong, the seed is reported.
  for (const auto& [name, read] : readers) {
    const auto it = given.find(name);
    if (it == given.end()) continue;
    try {
      read(it->second);
    } catch (const TBadValue& bad) {
      result.Error = std::string(name) + ": " + bad.Message;
      return result;
    }
  }
  result.Options = std::move(options);
  return result;
}

void ApplyWindowOptions(TMovePlate& plate, const TWindowOptions& options) {
  // Both fields are always written, with the defaults 10 and 6 when no option was given. Seed and
  // positions are touched when given, so the window otherwise keeps its own.
  plate.Edit_anzAg.SetText(options.Markets);
  plate.Edit_size.SetText(options.CellSize);
  if (options.Seed) plate.RandomGen.State = *options.Seed;
  // Setting the position also renews the label through the bar's change handler, and the choice
  // step takes its parameters from the labels.
  if (options.ScalePosition) plate.SB_Skalen.SetPosition(*options.ScalePosition);
  if (options.TravelPosition) plate.SB_FahrtKost.SetPosition(*options.TravelPosition);
  if (options.ProdCostPosition) plate.SB_ProdKost.SetPosition(*options.ProdCostPosition);
  if (options.Stopped) plate.Timer1.SetEnabled(false);
}
