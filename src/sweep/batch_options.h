#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "command_line.h"
#include "run_file.h"
#include "run_schedule.h"
#include "sweep.h"
#include "sweep_record.h"

/// Everything a call of tomvelar-batch asks for.
struct TBatchOptions {
  TSweep Sweep;
  TShard Shard;
  int Ticks = 100;
  /// Rows of every Every-th tick (0, Every, 2 Every, ...) and of the last.
  int Every = 1;
  /// One row per tick instead of one per market and tick.
  bool Summary = false;
  /// Each run ends where it settles (at most Ticks all the same).
  bool UntilSettled = false;
  /// One row per run, its outcome (--outcomes), instead of rows by tick.
  bool Outcomes = false;
  /// Rows start with the run and its settings (any list, range, --runs or --shard).
  bool SweepColumns = false;
  unsigned Jobs = 0;  ///< threads; 0 = one per core
  /// Go on with an interrupted sweep of the same output (--resume).
  bool Resume = false;
  /// Merge the files of a sharded sweep's shards (--merge) into Out.
  bool Merge = false;
  /// The files to merge: the arguments that are no options.
  std::vector<std::string> Parts;
  std::string Out;        ///< empty or "-" = standard output
  std::string CellsPath;  ///< grid after the last tick; empty = none, "-" = standard output
  /// Picture after the last tick; "{run}" in it stands for the run index.
  std::string FramePath;
  /// A run file (--schedule) whose changes every run makes at their ticks.
  std::optional<TRunSchedule> Schedule;
  /// For options read from a sweep's record: the hash of the run file the
  /// sweep ran (of which Schedule holds the setup only).
  std::optional<std::uint64_t> RecordedScheduleHash;
  /// Notes about values a setup takes differently from how they were typed.
  std::vector<std::string> Notes;
  /// The arguments as given, and each option's value by name ("" for a flag).
  std::vector<std::string> Args;
  std::map<std::string, std::string> Given;
};

/// What the table of a sweep holds: a row per market and tick, a summary row
/// per tick, or an outcome row per run.
enum class TTableKind { Markets, Summary, Outcomes };
inline TTableKind TableKindOf(const TBatchOptions& options) {
  return options.Outcomes  ? TTableKind::Outcomes
         : options.Summary ? TTableKind::Summary
                           : TTableKind::Markets;
}

/// The outcome of reading the command line: options, or an error that names
/// the argument, or a request for help.
struct TBatchArgs : TResult<TBatchOptions> {
  bool Help = false;
};

/// What a request for runs can set besides the settings of its runs: how
/// the runs go and where they are written. The order is the one in which
/// problems are reported, after those of the settings.
enum class TRequestField {
  Schedule,  ///< a run file's path ("-" for standard input)
  Runs,
  Ticks,
  Every,
  Out,
  Summary,       ///< a flag: its value is ""
  Outcomes,      ///< the outcome table's file
  UntilSettled,  ///< a flag
  Cells,
  Frame,
  Jobs,
  Shard,
  Resume,  ///< a flag
  Merge,   ///< a flag
};

/// What a name in a request stands for: a setting of the runs, or another field.
using TRequestKey = std::variant<TRunSetting, TRequestField>;

/// How messages name what a request sets: as the batch runner's options
/// ("--travel-rate") or as the Python module's keywords ("travel_rate").
enum class TNaming { Options, Keywords };

/// The name of a setting or a field as `naming` has it.
std::string_view FieldName(TRequestKey key, TNaming naming);
/// What a name stands for; nothing for none.
std::optional<TRequestKey> FieldNamed(std::string_view name, TNaming naming);

/// A request for runs, as a front end gives it: the text of each value it
/// sets, in the grammar every front end shares (a number, a comma list, a
/// range start:stop:step), the files to merge, and a schedule given as it is
/// (the window's journal) rather than by a file.
struct TSweepRequest {
  std::map<TRunSetting, std::string> Settings;
  std::map<TRequestField, std::string> Values;
  std::vector<std::string> Parts;
  std::optional<TRunSchedule> Schedule;

  /// Sets the value of a setting or a field.
  void Set(TRequestKey key, std::string value);
};

/// A whole number from `min` to `max`, as an option's value is read ("20.0"
/// is 20); why not, naming the text as typed and the range.
TResult<int> WholeNumber(const std::string& text, int min, int max);

/// Most cells one run may have: each costs about a hundred bytes, and every
/// thread holds a run.
constexpr long long kMaxCells = 1 << 20;

/// Reads a run file named on the command line (as ReadRunFile does).
using TRunFileReader = std::function<TRunFileRead(const std::string& path)>;

/// The one check of a request: the options it asks for, with the batch
/// runner's checks and messages, each naming what it blames as `naming`
/// says; or the first reason it cannot be used.
TBatchArgs CheckSweepRequest(const TSweepRequest& request, TNaming naming,
                             const TRunFileReader& readRunFile = ReadRunFile);

/// Reads the arguments after the program name into a request and checks it;
/// the run file of --schedule with `readRunFile`.
TBatchArgs ParseBatchArgs(const std::vector<std::string>& args,
                          const TRunFileReader& readRunFile = ReadRunFile);

/// Reads the arguments a sweep's record keeps, with the setup of the run
/// file of --schedule as the record keeps it and its hash: what the sweep
/// ran, whatever the file holds now.
TBatchArgs ParseRecordedArgs(const TSweepRecord& record);

/// The options the arguments give, by name, with their values as typed and
/// nothing read from them (no run file either).
TGivenOptions GivenBatchOptions(const std::vector<std::string>& args);

/// Makes every run of the options follow `schedule`: the settings it gives
/// are the runs' settings, and its changes are made at their ticks. The
/// settings it does not give keep the options' values.
void UseSchedule(TBatchOptions& options, TRunSchedule schedule);

/// The batch runner's arguments for the options as they were given: each
/// option with its value as typed ("--markets=5,6", "--summary"), in the
/// options' order; --schedule as "-" (standard input) with
/// `scheduleOnStandardInput`.
std::vector<std::string> GivenArgs(const TBatchOptions& options, bool scheduleOnStandardInput);

/// The batch runner's command of GivenArgs, in a shell's words. With
/// `runFile`, the schedule is that run file's text, given on standard input
/// as a here-document (a schedule that was never a file). No line break ends
/// it.
std::string GivenCommand(const TBatchOptions& options,
                         const std::optional<std::string>& runFile = std::nullopt,
                         const std::string& program = "tomvelar-batch");

/// The rows of tick 0 of a run file as Save run writes them: what sets up
/// the runs that follow it.
std::string ScheduleSetupText(const TRunSchedule& schedule);

/// The hash of the options' run file as Save run writes it, which tells two
/// sweeps' run files apart; nothing without one.
std::optional<std::uint64_t> ScheduleDigest(const TBatchOptions& options);

/// Options that only say how a sweep is carried out: a sweep resumed with
/// other values of these still gives the same files.
bool IsHowOption(const std::string& name);

/// The frame file of a run: "{run}" in `pattern` replaced by the run index.
std::string FramePathFor(const std::string& pattern, std::uint64_t runIndex);

/// The usage text.
const char* BatchUsage();
