#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "result.h"
#include "run_schedule.h"

class TMovePlate;

/// What the window's command line asks of the first setup. Every parameter
/// given is one its scroll bar can show.
struct TStartOptions {
  /// The settings of the first setup: those given, the defaults for the rest
  /// (a count as typed into its field).
  TRunSettings First;
  /// Which settings the command line gives, by TRunSetting.
  std::array<bool, kRunSettingCount> Given{};
  bool Stopped = false;  ///< open with the timer off
  bool Plots = false;    ///< open with the plots panel shown
  /// A run file to replay (--schedule): the first setup is its setup, and
  /// the window moves the scroll bars at the ticks of its changes.
  std::optional<TRunSchedule> Schedule;
  std::string ScheduleName;  ///< how messages name the run file
};

/// The outcome of reading the command line: options, or an error that names
/// the option, or a request for help.
struct TStartArgs : TResult<TStartOptions> {
  bool Help = false;
};

/// True for the settings the window takes from outside (its command line, a
/// page's address): every one but the drawing area, which is the form's own.
bool TakenByWindow(const TSettingShape& shape);

/// Reads one setting of the first setup as the command line reads it, a
/// parameter only as a value its scroll bar can show; the reason when it
/// cannot be used, the options as they were.
TOutcome ReadFirstSetting(TStartOptions& options, TRunSetting setting, const std::string& text);

/// Reads the arguments after the program name.
TStartArgs ParseWindowArgs(const std::vector<std::string>& args);

/// The usage text.
const char* WindowUsage();

/// Refuses a `schedule` the window cannot replay from the run file `name`,
/// naming the file and the line: a drawing area other than the window's, or
/// a value that a scroll bar cannot show.
TOutcome CheckReplayable(const TRunSchedule& schedule, const std::string& name);

/// Puts a run file's setup into the window's fields, scroll bars and
/// generator, where the next setup reads them.
void ApplySchedule(TMovePlate& plate, const TRunSchedule& schedule);

/// Puts the options into the window's fields, scroll bars, generator and
/// timer, where the first setup reads them (a run file's setup included).
/// Call before the window is created.
void ApplyStartOptions(TMovePlate& plate, const TStartOptions& options);
