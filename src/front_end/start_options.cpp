/*
 * Turns the window's command line into the settings of its first run and puts them into the form.
 * ParseWindowArgs reads the arguments into a TStartOptions, and ApplyStartOptions writes that into
 * the fields, scroll bars and generator, where the first setup finds them, so it has to run before
 * that setup. CheckReplayable and ApplySchedule do the same two jobs for a run file, whether it is
 * named at the start or opened later.
 */
#include "start_options.h"

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <tuple>
#include <utility>
#include <vector>

#include "command_line.h"
#include "facsSteer.h"
#include "run_file.h"
#include "setting_values.h"
#include "text.h"

namespace {

// The usage text, the settings' lines made from their table where
// @SETTINGS@ stands.
const char* const kUsageText = R"(Usage: tomvelar [options]

Opens the window. The first setup takes these settings; the window's fields
and scroll bars show them.

@SETTINGS@  --stopped          open with the run stopped (Run > Start / Stop, or F5, starts it)
  --plots            open the Plots panel (View > Plots): the market structure
                     over the run
  --schedule FILE    replay a run file: its setup is the first, and its changes
                     move the scroll bars at their ticks until a change by hand
                     (FILE may be - for standard input)
  --version          the program's name and version
  --help             this text

Numbers use a full stop as decimal separator, whatever the locale.
Exit status: 0 closed, 2 bad arguments.
)";

// The window's own options, besides the settings of its first run.
constexpr const char* kStopped = "--stopped";
constexpr const char* kPlots = "--plots";
constexpr const char* kSchedule = "--schedule";

// Takes the settings that the command line gives and the run file does not
// into the file's setup, so that the first setup and its replay are one.
void CompleteSchedule(TStartOptions& options) {
  // Needs options.Schedule to be set and the settings to be read already. With a seed given on the
  // command line, Start takes that seed, while settings not given there keep the file's values.
  for (const TSettingShape& shape : kSettingShapes)
    if (options.Given[static_cast<std::size_t>(shape.Setting)])
      shape.Set(options.Schedule->Start, shape.Get(options.First));
}

// Puts one setting where the next setup reads it: a count into its field,
// the seed into the generator, a parameter onto its scroll bar. The drawing
// area is the form's own.
void PutSetting(TMovePlate& plate, const TRunSettings& settings, TRunSetting setting) {
  // BarPositionOf yields nothing for a value the bar cannot show, and the bar then stays where it
  // is without a message; CheckReplayable and ReadFirstSetting turn such values away beforehand.
  if (ShapeOf(setting).HasBar()) {
    if (const auto position = BarPositionOf(setting, settings.Value(setting)))
      (plate.*ControlsOf(setting).Bar).SetPosition(*position);
    return;
  }
  if (setting == TRunSetting::Markets) plate.Edit_anzAg.SetText(settings.Markets.Text);
  if (setting == TRunSetting::CellSize) plate.Edit_size.SetText(settings.CellSize.Text);
  if (setting == TRunSetting::Seed) plate.RandomGen.State = settings.Seed;
}

}  // namespace

bool TakenByWindow(const TSettingShape& shape) {
  return shape.Setting != TRunSetting::Width && shape.Setting != TRunSetting::Height;
}

const char* WindowUsage() {
  // Built at the first call and kept in a static, so that the returned pointer stays good after
  // the function returns.
  static const std::string usage = [] {
    std::string settings;
    for (const TSettingShape& shape : kSettingShapes)
      if (TakenByWindow(shape)) settings += SettingUsage(shape, shape.BarValues, false);
    std::string text = kUsageText;
    // 10 is the length of the marker @SETTINGS@. The text goes straight on with --stopped after
    // it, so the settings' lines have to bring their own line ends.
    text.replace(text.find("@SETTINGS@"), 10, settings);
    return text;
  }();
  return usage.c_str();
}

TOutcome CheckReplayable(const TRunSchedule& schedule, const std::string& name) {
  const auto at = [&name](int line) {
    return line ? name + ", line " + std::to_string(line) + ": " : name + ": ";
  };
  // A form built only to read its design size. Inside the loop the name design means the expected
  // width or height instead of this form.
  const TMovePlate design;
  const int width = design.ZeichenPanel.Width();
  const int height = design.ZeichenPanel.Height();
  for (const auto& [setting, side, design] :
       {std::tuple{TRunSetting::Width, schedule.Start.Width, width},
        std::tuple{TRunSetting::Height, schedule.Start.Height, height}}) {
    if (side != design)
      return TOutcome::Refused(
          at(schedule.StartLines[static_cast<std::size_t>(setting)]) + SettingName(setting) + " " +
          std::to_string(side) + ": the window draws on " + std::to_string(width) + " x " +
          std::to_string(height) + " pixels (tomvelar-batch runs other sizes)");
  }
  const auto check = [&](TRunSetting parameter, double value, int line) {
    if (BarPositionOf(parameter, value)) return Done();
    return TOutcome::Refused(
        at(line) + SettingName(parameter) + " " + platform::ShortestDotDecimal(value) +
        " is not a value its scroll bar can show: " + std::string(ShapeOf(parameter).BarValues));
  };
  for (const TRunSetting parameter : kParameters) {
    if (TOutcome shown = check(parameter, schedule.Start.Value(parameter),
                               schedule.StartLines[static_cast<std::size_t>(parameter)]);
        !shown)
      return shown;
  }
  for (const TScheduledChange& change : schedule.Changes)
    if (TOutcome shown = check(change.Parameter, change.Value, change.Line); !shown) return shown;
  return Done();
}

// Only prepares the form; the caller makes the setup afterwards. Width and height pass through
// PutSetting without effect, so a file of another size has to be refused by CheckReplayable first.
void ApplySchedule(TMovePlate& plate, const TRunSchedule& schedule) {
  for (const TSettingShape& shape : kSettingShapes)
    PutSetting(plate, schedule.Start, shape.Setting);
}

// Reads into a copy and stores it only after the bar check, so a refused text leaves First and
// Given as they were. For example, 1.5 for the returns to scale lies past the bar's end at 1.3 and
// is refused.
TOutcome ReadFirstSetting(TStartOptions& options, TRunSetting setting, const std::string& text) {
  const TSettingShape& shape = ShapeOf(setting);
  if (!TakenByWindow(shape)) return TOutcome::Refused("the window draws on its own area");
  TRunSettings read = options.First;
  // A note the setup says again.
  if (TOutcome taken = shape.Read(read, text); !taken) return taken;
  if (shape.HasBar() && !BarPositionOf(setting, read.Value(setting)))
    return TOutcome::Refused(
        text + " is not a value its scroll bar can show: " + std::string(shape.BarValues));
  options.First = std::move(read);
  options.Given[static_cast<std::size_t>(setting)] = true;
  return Done();
}

TStartArgs ParseWindowArgs(const std::vector<std::string>& args) {
  TStartArgs result;
  const auto taken = TakenByWindow;
  std::vector<TOptionShape> known;
  for (const TSettingShape& shape : kSettingShapes)
    if (taken(shape)) known.push_back({shape.Option});
  for (const TOptionShape own :
       {TOptionShape{kStopped, false}, TOptionShape{kPlots, false}, TOptionShape{kSchedule}})
    known.push_back(own);
  const TGivenOptions given = ReadGivenOptions(args, known);
  if (given.Help || !given.Error.empty()) {
    result.Help = given.Help;
    result.Message = given.Error;
    return result;
  }
  if (!given.Others.empty()) {
    result.Message = Quoted(given.Others.front()) + ": unexpected argument";
    return result;
  }

  TStartOptions options;
  // Readers in the order errors are reported.
  std::vector<std::pair<std::string, std::function<TOutcome(const std::string&)>>> readers;
  for (const TSettingShape& shape : kSettingShapes)
    if (taken(shape))
      readers.emplace_back(shape.Option, [&](const std::string& v) {
        return ReadFirstSetting(options, shape.Setting, v);
      });
  readers.emplace_back(kStopped, [&](const std::string&) {
    options.Stopped = true;
    return Done();
  });
  readers.emplace_back(kPlots, [&](const std::string&) {
    options.Plots = true;
    return Done();
  });
  // Has to stay the last reader: CompleteSchedule copies the settings marked in Given, and one
  // read later would be missing from the run file's setup.
  readers.emplace_back(kSchedule, [&](const std::string& v) {
    TRunFileRead read = ReadRunFile(v);
    if (!read.Value) return TOutcome::Refused(read.Message);
    options.ScheduleName = RunFileName(v);
    if (TOutcome replayable = CheckReplayable(*read.Value, options.ScheduleName); !replayable)
      return replayable;
    if (TOutcome once = CheckGivenOnce(*read.Value, options.ScheduleName, given.Values); !once)
      return once;
    options.Schedule = std::move(read.Value);
    CompleteSchedule(options);
    return Done();
  });
  // Goes by the order of readers, not of the arguments, and ends at the first refusal. If a
  // setting and the run file are both bad, the setting is reported and the file is not even read,
  // wherever --schedule stood.
  for (const auto& [name, read] : readers) {
    const auto it = given.Values.find(name);
    if (it == given.Values.end()) continue;
    if (TOutcome taken = read(it->second); !taken) {
      result.Message = name + ": " + taken.Message;
      return result;
    }
  }
  // The readers hold references to options, so it is moved out only after the last of them has
  // run.
  result.Value = std::move(options);
  return result;
}

// A schedule already contains the command line's settings, merged in by CompleteSchedule, so it is
// applied alone. Without one, only the settings given are written, and the other controls stay as
// the form has them.
void ApplyStartOptions(TMovePlate& plate, const TStartOptions& options) {
  if (options.Stopped) plate.Timer1.SetEnabled(false);
  if (options.Schedule) {
    ApplySchedule(plate, *options.Schedule);
    return;
  }
  for (const TSettingShape& shape : kSettingShapes)
    if (options.Given[static_cast<std::size_t>(shape.Setting)])
      PutSetting(plate, options.First, shape.Setting);
}
