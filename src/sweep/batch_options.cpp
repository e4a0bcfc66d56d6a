#include "batch_options.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <filesystem>
#include <utility>

#include "batch_csv.h"
#include "cell.h"
#include "checksum.h"
#include "command_line.h"
#include "output_file.h"
#include "run_csv.h"
#include "run_file.h"
#include "setting_values.h"
#include "setup_settings.h"
#include "sweep_record.h"
#include "text.h"

namespace {

// The usage text, the settings' lines made from their table where @SWEPT@
// and @AREA@ stand, and the tables' columns from their headers where @TICKS@,
// @SUMMARY@, @CELLS@ and @SWEEP@ stand.
const char* const kUsageText = R"(Usage: tomvelar-batch [options]
  or:  tomvelar-batch --merge [--out FILE] PART...

Runs the simulation without the window and writes what happened as CSV.

Setup and parameters (values marked * may be a comma list or a range
start:stop:step, and the runs cover every combination):
@SWEPT@  --runs K           repeat each combination with seeds S, S+1, ..., S+K-1
  --ticks T          ticks per run (default 100)
@AREA@  --schedule FILE    a run file (- for standard input): CSV tick,parameter,value
                     with the setup values at tick 0 and the parameters' changes
                     at the ticks they take effect; every run makes them. The
                     options above may set what the file does not give.
Numbers use a full stop as decimal separator, whatever the locale; a list
names each value once (--runs repeats). Parameters take effect as the window's
labels show them: 15 significant digits.

Output (FILE may be - for standard output; a device or pipe is written in place):
  --out FILE         CSV @TICKS@ (default standard output)
  --summary          instead one row per tick:
                     @SUMMARY@
  --every K          rows of every K-th tick only (0, K, 2K, ...) and of the
                     last one (default 1: every tick)
  --until-settled    end each run where it settles (--ticks the most it may
                     run): from the tick its world repeats an earlier state,
                     found exactly, after the last change of --schedule
  --outcomes FILE    instead one row per run, where it ended up:
                     @OUTCOMES@
  --cells FILE       the grid after the last tick as CSV @CELLS@
  --frame FILE.png   the picture after the last tick; in a sweep the name
                     must hold {run}, which becomes the run index
A sweep's rows start with @SWEEP@
and come in run order. A sweep to a file keeps a record of itself beside it
(FILE.sweep: its arguments, the program's version, when it started, how many
runs are done).

Running:
  --jobs J           runs at a time (default: one per processor this process
                     may use, fewer when memory is short)
  --shard I/N        only runs I, I+N, I+2N, ... (0 <= I < N), to spread one
                     sweep over several processes or machines
  --resume           go on with an interrupted sweep of the same arguments
                     (--jobs may differ): the runs it finished are kept
  --merge PART...    merge the --out files of every shard of one sweep into
                     --out (default standard output): the file the sweep
                     writes in one piece. Refused, writing nothing, unless
                     the parts hold every run of the sweep once, completely
  --version          the program's name and version
  --help             this text

Exit status: 0 done, 1 a run or a file failed, 2 bad arguments (or parts
that are not one whole sweep).
)";

// Each reader returns the value of one option, or why it cannot be used
// (without the option's name, which the caller puts first).

}  // namespace

TResult<int> WholeNumber(const std::string& text, int min, int max) {
  const TResult<long long> read = ReadWholeNumber(text, min, max);
  if (!read.Value) return TResult<int>::Refused(read.Message);
  return {static_cast<int>(*read.Value), {}};
}

namespace {

// The values a setting is given: one value, or for a swept setting a list or
// a range, each item read as a value of the setting (which says whether it
// can be used and what the run makes of it). A count keeps the text of a
// listed item, so that the setup reads exactly what was typed, with the edit
// field's checks, messages and notes; other numbers are taken as they are,
// without notes, and ranges give plain decimals.
TResult<std::vector<TSettingValue>> SettingValues(const TSettingShape& shape,
                                                  const std::string& text,
                                                  std::vector<std::string>& notes) {
  using TValues = TResult<std::vector<TSettingValue>>;
  std::vector<TSettingValue> values;
  const auto take = [&](std::string_view item, bool noted) {
    TRunSettings settings;
    TOutcome read = shape.Read(settings, item);
    if (!read) return read;
    if (noted && !read.Message.empty()) notes.push_back(std::move(read.Message));
    values.push_back(shape.Get(settings));
    if (values.size() > kMaxSweepValues) return TOutcome::Refused("too many values");
    return Done();
  };
  // Each item as typed, or the numbers of a range in plain decimals; `noted`
  // keeps the notes of reading them.
  const auto takeItems = [&](bool noted) {
    for (std::string_view item : SplitList(text)) {
      if (item.find(':') == std::string_view::npos) {
        if (TOutcome listed = CheckListedNumber(text, item); !listed) return listed;
        if (TOutcome taken = take(item, noted); !taken) return taken;
        continue;
      }
      const auto range = ExpandNumbers(item);
      if (!range) return TOutcome::Refused(range.Message);
      // A value of the range that the setting refuses is named with the range as typed.
      for (double number : *range.Value)
        if (TOutcome taken = take(platform::ShortestDotDecimal(number), noted); !taken) {
          taken.Message = "range " + Quoted(item) + ": " + taken.Message;
          return taken;
        }
    }
    return Done();
  };
  // Each listed value is read by the setting's own reader, as typed, so that
  // a message names it so and says what the setting takes (a seed of 1e400
  // is outside the seeds, not past the doubles).
  const TOutcome taken = shape.Swept ? takeItems(shape.Typed) : take(text, true);
  if (!taken) return TValues::Refused(std::move(taken.Message));
  // A list names each value once: the same value twice is most likely a
  // decimal typed with a comma.
  if (shape.Swept)
    if (const auto twice = RepeatedIn(values, [](const TSettingValue& v) { return v.Number; }))
      return TValues::Refused(RepeatedValue(text, platform::ShortestDotDecimal(twice->Number)));
  return {std::move(values), {}};
}

TResult<TShard> ShardOf(const std::string& text) {
  const auto slash = text.find('/');
  const auto number = [&text](std::size_t begin, std::size_t end, std::uint64_t& value) {
    const char* first = text.data() + begin;
    const char* last = text.data() + end;
    auto [ptr, ec] = std::from_chars(first, last, value);
    return first != last && ec == std::errc() && ptr == last;
  };
  TShard shard;
  if (slash == std::string::npos || !number(0, slash, shard.Index) ||
      !number(slash + 1, text.size(), shard.Count))
    return TResult<TShard>::Refused(Quoted(text) + " is not I/N with whole numbers I and N");
  if (shard.Count == 0 || shard.Index >= shard.Count)
    return TResult<TShard>::Refused(Quoted(text) + " needs N of at least 1 and I from 0 to N-1");
  return {shard, {}};
}

TResult<std::string> FileName(const std::string& text) {
  if (text.empty()) return TResult<std::string>::Refused("needs a file name");
  return {text, {}};
}

// Puts a value that was read into its place in the options.
template <typename T, typename Put>
TOutcome Take(TResult<T> read, Put put) {
  if (!read) return TOutcome::Refused(std::move(read.Message));
  put(std::move(*read.Value));
  return Done();
}

// What a request sets besides the settings: whether it takes a value, and
// how its value is read. The table's order is the order in which errors are
// reported.
struct TOptionDef {
  TRequestField Field;
  bool TakesValue;
  TOutcome (*Read)(TBatchOptions& options, const std::string& value);
};

constexpr TOptionDef kOptions[] = {
    // Read by CheckSweepRequest once the settings are, from where it says.
    {TRequestField::Schedule, true, [](TBatchOptions&, const std::string&) { return Done(); }},
    {TRequestField::Runs, true,
     [](TBatchOptions& o, const std::string& v) {
       return Take(WholeNumber(v, 1, INT_MAX), [&o](int runs) {
         o.Sweep.Repeats = static_cast<std::uint32_t>(runs);
         o.SweepColumns = true;
       });
     }},
    {TRequestField::Ticks, true,
     [](TBatchOptions& o, const std::string& v) {
       return Take(WholeNumber(v, 0, INT_MAX), [&o](int ticks) { o.Ticks = ticks; });
     }},
    {TRequestField::Every, true,
     [](TBatchOptions& o, const std::string& v) {
       return Take(WholeNumber(v, 1, INT_MAX), [&o](int every) { o.Every = every; });
     }},
    {TRequestField::Out, true,
     [](TBatchOptions& o, const std::string& v) {
       return Take(FileName(v), [&o](std::string path) { o.Out = std::move(path); });
     }},
    {TRequestField::Summary, false,
     [](TBatchOptions& o, const std::string&) {
       o.Summary = true;
       return Done();
     }},
    {TRequestField::Outcomes, true,
     [](TBatchOptions& o, const std::string& v) {
       return Take(FileName(v), [&o](std::string path) {
         o.Out = std::move(path);
         o.Outcomes = true;
         o.SweepColumns = true;  // a row names its run
       });
     }},
    {TRequestField::UntilSettled, false,
     [](TBatchOptions& o, const std::string&) {
       o.UntilSettled = true;
       return Done();
     }},
    {TRequestField::Cells, true,
     [](TBatchOptions& o, const std::string& v) {
       return Take(FileName(v), [&o](std::string path) { o.CellsPath = std::move(path); });
     }},
    {TRequestField::Frame, true,
     [](TBatchOptions& o, const std::string& v) {
       return Take(FileName(v), [&o](std::string path) { o.FramePath = std::move(path); });
     }},
    {TRequestField::Jobs, true,
     [](TBatchOptions& o, const std::string& v) {
       return Take(WholeNumber(v, 1, 1024),
                   [&o](int jobs) { o.Jobs = static_cast<unsigned>(jobs); });
     }},
    {TRequestField::Shard, true,
     [](TBatchOptions& o, const std::string& v) {
       return Take(ShardOf(v), [&o](TShard shard) {
         o.Shard = shard;
         o.SweepColumns = true;
       });
     }},
    {TRequestField::Resume, false,
     [](TBatchOptions& o, const std::string&) {
       o.Resume = true;
       return Done();
     }},
    {TRequestField::Merge, false,
     [](TBatchOptions& o, const std::string&) {
       o.Merge = true;
       return Done();
     }},
};

// The settings in the order in which their problems are reported: the swept
// ones in sweep order, then the others.
std::vector<TRunSetting> SettingsInOrder() {
  std::vector<TRunSetting> settings(kSweptSettings.begin(), kSweptSettings.end());
  for (const TSettingShape& shape : kSettingShapes)
    if (!shape.Swept) settings.push_back(shape.Setting);
  return settings;
}

// The run of the options' shard whose picture would be written to `path`.
std::optional<std::uint64_t> FrameRunOf(const TBatchOptions& options, const std::string& path) {
  const auto lexical = [](const std::string& p) {
    return std::filesystem::absolute(p).lexically_normal().string();
  };
  const std::string pattern = lexical(options.FramePath);
  const std::string text = lexical(path);
  const auto at = pattern.find("{run}");
  if (at == std::string::npos || text.compare(0, at, pattern, 0, at) != 0) return std::nullopt;
  std::uint64_t run = 0;
  const char* first = text.data() + at;
  const auto [end, ec] = std::from_chars(first, text.data() + text.size(), run);
  if (ec != std::errc() || end == first || (*first == '0' && end - first > 1)) return std::nullopt;
  const TShard& shard = options.Shard;
  if (run >= options.Sweep.RunCount() || run < shard.Index || (run - shard.Index) % shard.Count)
    return std::nullopt;
  if (!SameFile(FramePathFor(options.FramePath, run), path)) return std::nullopt;
  return run;
}

// Two outputs that reach one file, whatever their names, would write over
// each other.
TOutcome CheckDistinctFiles(const TBatchOptions& options) {
  struct TNamed {
    std::string Option;  // the option the message names
    std::string Label;   // how the file is called when another one meets it
    std::string Path;
  };
  const std::string out = options.Out.empty() ? "-" : options.Out;
  std::vector<TNamed> files;
  // The run file is read before anything is written, but an output over it
  // is most likely a slip.
  if (const auto schedule = options.Given.find("--schedule");
      schedule != options.Given.end() && schedule->second != "-")
    files.push_back({"--schedule", "--schedule", schedule->second});
  const std::string table = options.Outcomes ? "--outcomes" : "--out";
  files.push_back({table, table, out});
  if (options.SweepColumns && !IsStandardOutput(out))
    files.push_back({table, "the sweep record of " + table, SweepRecordPath(out)});
  if (!options.CellsPath.empty()) files.push_back({"--cells", "--cells", options.CellsPath});
  const bool framePerRun = options.FramePath.find("{run}") != std::string::npos;
  if (!options.FramePath.empty() && !framePerRun)
    files.push_back({"--frame", "--frame", options.FramePath});
  for (std::size_t j = 1; j < files.size(); ++j)
    for (std::size_t i = 0; i < j; ++i)
      if (SameFile(files[i].Path, files[j].Path))
        return TOutcome::Refused(files[j].Option + ": the same file as " + files[i].Label);
  if (framePerRun) {
    for (const TNamed& file : files)
      if (const auto run = FrameRunOf(options, file.Path))
        return TOutcome::Refused("--frame: the picture of run " + std::to_string(*run) +
                                 " is the same file as " + file.Label);
  }
  return Done();
}

// What the options ask for as a whole; an error names what it blames as
// `naming` says.
TOutcome CheckTogether(const TBatchOptions& options, TNaming naming) {
  const auto name = [naming](TRequestKey key) { return std::string(FieldName(key, naming)); };
  const int width = options.Sweep.Width();
  const int height = options.Sweep.Height();
  if (!options.Parts.empty())
    return TOutcome::Refused(Quoted(options.Parts.front()) +
                             ": unexpected argument (files to merge go with --merge alone)");
  for (const TSettingValue& value : options.Sweep.Of(TRunSetting::CellSize)) {
    const auto size = static_cast<int>(value.Number);
    const long long cells =
        static_cast<long long>(GridCount(width, size)) * GridCount(height, size);
    if (cells <= kMaxCells) continue;
    const std::string why = std::to_string(size) + " on " + std::to_string(width) + " x " +
                            std::to_string(height) + " pixels gives " + std::to_string(cells) +
                            " cells, more than " + std::to_string(kMaxCells) + " per run";
    // A run file that sets the area or the cell size is blamed at the line
    // that made the area too large: the last of them it gives.
    const auto path =
        options.Given.find(std::string(FieldName(TRequestField::Schedule, TNaming::Options)));
    int line = 0;
    TRunSetting blamed = TRunSetting::CellSize;
    if (options.Schedule && path != options.Given.end())
      for (const TRunSetting setting :
           {TRunSetting::CellSize, TRunSetting::Width, TRunSetting::Height})
        if (const int at = options.Schedule->StartLines[static_cast<std::size_t>(setting)];
            at > line) {
          line = at;
          blamed = setting;
        }
    if (line == 0) return TOutcome::Refused(name(TRunSetting::CellSize) + ": " + why);
    return TOutcome::Refused(name(TRequestField::Schedule) + ": " + RunFileName(path->second) +
                             ", line " + std::to_string(line) + ": " + SettingName(blamed) + " " +
                             platform::ShortestDotDecimal(options.Schedule->Start.Value(blamed)) +
                             ": a cell size of " + why);
  }
  const std::uint64_t runs = options.Sweep.RunCount();
  if (runs == 0)
    return TOutcome::Refused(
        "the sweep has more runs than can be counted; narrow its lists or ranges");
  // The generator's state is 32 bits: a seed past its largest would wrap to 0
  // and run a world of another seed under the number of this one.
  const std::vector<TSettingValue>& seeds = options.Sweep.Of(TRunSetting::Seed);
  const auto largest = std::max_element(
      seeds.begin(), seeds.end(), [](const auto& a, const auto& b) { return a.Number < b.Number; });
  if (const std::uint64_t last =
          static_cast<std::uint64_t>(largest->Number) + options.Sweep.Repeats - 1;
      last > UINT32_MAX)
    return TOutcome::Refused(name(TRequestField::Runs) + ": " +
                             std::to_string(options.Sweep.Repeats) + " runs from seed " +
                             std::to_string(last - options.Sweep.Repeats + 1) +
                             " would pass the largest seed, " + std::to_string(UINT32_MAX) +
                             "; start from a smaller seed or ask for fewer runs");
  if (!options.FramePath.empty() && runs > 1 &&
      options.FramePath.find("{run}") == std::string::npos)
    return TOutcome::Refused("--frame: a sweep of " + std::to_string(runs) +
                             " runs writes one picture per run; put {run} in the file name");
  if (options.Outcomes) {
    // The outcomes are a table of their own: one row per run, in their file.
    for (const TRequestField other :
         {TRequestField::Out, TRequestField::Summary, TRequestField::Every})
      if (options.Given.contains(std::string(FieldName(other, TNaming::Options))))
        return TOutcome::Refused(name(TRequestField::Outcomes) +
                                 ": the outcomes are a table of their own, one row per run; " +
                                 name(other) + " is for the rows by tick (with " +
                                 name(TRequestField::UntilSettled) +
                                 " they end where each run settles)");
  }
  if (options.Resume && (options.Out.empty() || IsStandardOutput(options.Out)))
    return TOutcome::Refused(
        "--resume: needs --out FILE; what went to standard output cannot be taken over");
  return CheckDistinctFiles(options);
}

// A merge reads its parts and writes --out; nothing else applies to it, and
// the parts go with it alone.
TOutcome CheckMerge(const TBatchOptions& options) {
  for (const auto& [name, value] : options.Given)
    if (name != "--merge" && name != "--out")
      return TOutcome::Refused("--merge: " + name +
                               " does not go with it; a merge takes --out and the files to merge");
  if (options.Parts.empty())
    return TOutcome::Refused("--merge: needs the files to merge (the shards' --out files)");
  return Done();
}

}  // namespace

const char* BatchUsage() {
  static const std::string usage = [] {
    std::string swept;
    std::string area;
    for (const TRunSetting setting : kSweptSettings)
      swept += SettingUsage(ShapeOf(setting), {}, true);
    for (const TSettingShape& shape : kSettingShapes)
      if (!shape.Swept) area += SettingUsage(shape, {}, false);
    const auto columns = [](std::string header) {
      header.pop_back();  // its line end
      return header;
    };
    std::string sweep = SweepColumnsHeader();
    sweep.pop_back();  // the comma before the rest of the row
    std::string text = kUsageText;
    for (const auto& [mark, value] : {std::pair<std::string, std::string>{"@SWEPT@", swept},
                                      {"@AREA@", area},
                                      {"@TICKS@", columns(TicksHeader("", false))},
                                      {"@SUMMARY@", columns(TicksHeader("", true))},
                                      {"@CELLS@", columns(CellsHeader(""))},
                                      {"@OUTCOMES@", columns(OutcomesHeader(""))},
                                      {"@SWEEP@", sweep}})
      text.replace(text.find(mark), mark.size(), value);
    return text;
  }();
  return usage.c_str();
}

namespace {

// The fields that are no setting of a run, with their option and keyword.
struct TFieldNames {
  TRequestField Field;
  std::string_view Option;
  std::string_view Keyword;
};
constexpr TFieldNames kFieldNames[] = {
    {TRequestField::Schedule, "--schedule", "schedule"},
    {TRequestField::Runs, "--runs", "runs"},
    {TRequestField::Ticks, "--ticks", "ticks"},
    {TRequestField::Every, "--every", "every"},
    {TRequestField::Out, "--out", "out"},
    {TRequestField::Summary, "--summary", "summary"},
    {TRequestField::Outcomes, "--outcomes", "outcomes"},
    {TRequestField::UntilSettled, "--until-settled", "until_settled"},
    {TRequestField::Cells, "--cells", "cells"},
    {TRequestField::Frame, "--frame", "frame"},
    {TRequestField::Jobs, "--jobs", "jobs"},
    {TRequestField::Shard, "--shard", "shard"},
    {TRequestField::Resume, "--resume", "resume"},
    {TRequestField::Merge, "--merge", "merge"},
};

}  // namespace

std::string_view FieldName(TRequestKey key, TNaming naming) {
  if (const auto* setting = std::get_if<TRunSetting>(&key)) {
    const TSettingShape& shape = ShapeOf(*setting);
    return naming == TNaming::Options ? shape.Option : shape.Name;
  }
  for (const TFieldNames& names : kFieldNames)
    if (names.Field == std::get<TRequestField>(key))
      return naming == TNaming::Options ? names.Option : names.Keyword;
  return {};
}

std::optional<TRequestKey> FieldNamed(std::string_view name, TNaming naming) {
  for (const TSettingShape& shape : kSettingShapes)
    if (FieldName(shape.Setting, naming) == name) return shape.Setting;
  for (const TOptionDef& def : kOptions)
    if (FieldName(def.Field, naming) == name) return def.Field;
  return std::nullopt;
}

void TSweepRequest::Set(TRequestKey key, std::string value) {
  if (const auto* setting = std::get_if<TRunSetting>(&key)) {
    Settings[*setting] = std::move(value);
  } else {
    Values[std::get<TRequestField>(key)] = std::move(value);
  }
}

std::string FramePathFor(const std::string& pattern, std::uint64_t runIndex) {
  std::string path = pattern;
  const std::string index = std::to_string(runIndex);
  for (auto at = path.find("{run}"); at != std::string::npos; at = path.find("{run}", at)) {
    path.replace(at, 5, index);
    at += index.size();
  }
  return path;
}

bool IsHowOption(const std::string& name) {
  return name == FieldName(TRequestField::Jobs, TNaming::Options) ||
         name == FieldName(TRequestField::Resume, TNaming::Options);
}

TGivenOptions GivenBatchOptions(const std::vector<std::string>& args) {
  std::vector<TOptionShape> known;
  for (const TSettingShape& shape : kSettingShapes) known.push_back({shape.Option, true});
  for (const TOptionDef& def : kOptions)
    known.push_back({FieldName(def.Field, TNaming::Options), def.TakesValue});
  return ReadGivenOptions(args, known);
}

void UseSchedule(TBatchOptions& options, TRunSchedule schedule) {
  for (const TSettingShape& shape : kSettingShapes)
    if (schedule.Gives(shape.Setting))
      options.Sweep.Of(shape.Setting) = {shape.Get(schedule.Start)};
  options.Schedule = std::move(schedule);
}

namespace {

// Reads the run file of --schedule with `read` into the options; the reason
// when it cannot be used.
TOutcome ReadSchedule(TBatchOptions& options, const std::string& path, const TRunFileReader& read,
                      TNaming naming) {
  TRunFileRead file = read(path);
  if (!file.Value) return TOutcome::Refused(file.Message);
  if (TOutcome once = CheckGivenOnce(*file.Value, RunFileName(path), options.Given,
                                     naming == TNaming::Keywords);
      !once)
    return once;
  for (std::string_view rest = file.Message; !rest.empty();) {
    const std::size_t end = std::min(rest.find('\n'), rest.size());
    options.Notes.push_back("--schedule: " + std::string(rest.substr(0, end)));
    rest.remove_prefix(std::min(end + 1, rest.size()));
  }
  UseSchedule(options, std::move(*file.Value));
  return Done();
}

}  // namespace

TBatchArgs CheckSweepRequest(const TSweepRequest& request, TNaming naming,
                             const TRunFileReader& readRunFile) {
  TBatchArgs result;
  TBatchOptions options;
  options.Parts = request.Parts;
  // What the request gives, by option, as records keep and compare it.
  for (const auto& [setting, value] : request.Settings)
    options.Given[std::string(FieldName(setting, TNaming::Options))] = value;
  for (const auto& [field, value] : request.Values)
    options.Given[std::string(FieldName(field, TNaming::Options))] = value;
  const auto name = [naming](TRequestKey key) { return std::string(FieldName(key, naming)); };
  // Reads one value with `read`; the message names what it blames, and the
  // notes the reading made.
  const auto take = [&](TRequestKey key, const auto& read) {
    const std::size_t notes = options.Notes.size();
    if (TOutcome taken = read(); !taken) {
      result.Message = name(key) + ": " + taken.Message;
      return false;
    }
    for (std::size_t i = notes; i < options.Notes.size(); ++i)
      options.Notes[i] = name(key) + ": " + options.Notes[i];
    return true;
  };
  for (const TRunSetting setting : SettingsInOrder()) {
    const auto it = request.Settings.find(setting);
    if (it == request.Settings.end()) continue;
    const TSettingShape& shape = ShapeOf(setting);
    if (!take(setting, [&] {
          return Take(SettingValues(shape, it->second, options.Notes),
                      [&](std::vector<TSettingValue> values) {
                        options.Sweep.Of(setting) = std::move(values);
                      });
        }))
      return result;
    if (shape.Swept && IsSweepText(it->second)) options.SweepColumns = true;
  }
  for (const TOptionDef& def : kOptions) {
    const auto it = request.Values.find(def.Field);
    if (it == request.Values.end()) continue;
    if (!take(def.Field, [&] { return def.Read(options, it->second); })) return result;
  }
  if (const auto path = request.Values.find(TRequestField::Schedule);
      path != request.Values.end()) {
    if (TOutcome read = ReadSchedule(options, path->second, readRunFile, naming); !read) {
      result.Message = name(TRequestField::Schedule) + ": " + read.Message;
      return result;
    }
  }
  if (request.Schedule) UseSchedule(options, *request.Schedule);
  const TOutcome together = options.Merge ? CheckMerge(options) : CheckTogether(options, naming);
  if (!together) {
    result.Message = together.Message;
    return result;
  }
  result.Value = std::move(options);
  return result;
}

TBatchArgs ParseBatchArgs(const std::vector<std::string>& args, const TRunFileReader& readRunFile) {
  TBatchArgs result;
  TGivenOptions given = GivenBatchOptions(args);
  if (given.Help || !given.Error.empty()) {
    result.Help = given.Help;
    result.Message = std::move(given.Error);
    return result;
  }
  TSweepRequest request;
  request.Parts = std::move(given.Others);
  for (const auto& [option, value] : given.Values)
    request.Set(*FieldNamed(option, TNaming::Options), value);
  result = CheckSweepRequest(request, TNaming::Options, readRunFile);
  if (result.Value) result.Value->Args = args;
  return result;
}

TBatchArgs ParseRecordedArgs(const TSweepRecord& record) {
  TBatchArgs args = ParseBatchArgs(record.Args, [&record](const std::string& path) {
    if (!record.ScheduleHash)
      return TRunFileRead::Refused(RunFileName(path) + " is not in the record");
    return ParseRunFile(record.ScheduleSetup, RunFileName(path));
  });
  if (args.Value && args.Value->Schedule) args.Value->RecordedScheduleHash = record.ScheduleHash;
  return args;
}

std::vector<std::string> GivenArgs(const TBatchOptions& options, bool scheduleOnStandardInput) {
  const auto takesValue = [](const std::string& option) {
    for (const TOptionDef& def : kOptions)
      if (FieldName(def.Field, TNaming::Options) == option) return def.TakesValue;
    return true;  // a setting
  };
  const std::string schedule(FieldName(TRequestField::Schedule, TNaming::Options));
  std::vector<std::string> args;
  for (const auto& [option, value] : options.Given) {
    if (!takesValue(option)) {
      args.push_back(option);
      continue;
    }
    args.push_back(option + '=' +
                   (scheduleOnStandardInput && option == schedule ? std::string("-") : value));
  }
  return args;
}

std::string GivenCommand(const TBatchOptions& options, const std::optional<std::string>& runFile,
                         const std::string& program) {
  std::string command = ShellWord(program);
  for (const std::string& arg : GivenArgs(options, runFile.has_value())) {
    // The option as it is, its value as the shell reads it back.
    const std::size_t equals = arg.find('=');
    command += ' ' + (equals == std::string::npos
                          ? arg
                          : arg.substr(0, equals + 1) + ShellWord(arg.substr(equals + 1)));
  }
  if (runFile &&
      options.Given.contains(std::string(FieldName(TRequestField::Schedule, TNaming::Options))))
    command += " <<'RUN'\n" + *runFile + "RUN";
  return command;
}

std::string ScheduleSetupText(const TRunSchedule& schedule) {
  TRunSchedule setup;
  setup.Start = schedule.Start;
  setup.Given = schedule.Given;
  setup.StartLines = schedule.StartLines;
  return FormatRunFile(setup);
}

std::optional<std::uint64_t> ScheduleDigest(const TBatchOptions& options) {
  if (!options.Schedule) return std::nullopt;
  if (options.RecordedScheduleHash) return options.RecordedScheduleHash;
  TChecksum hash;
  FormatRunFile(*options.Schedule, [&hash](std::string_view piece) { hash.Add(piece); });
  return hash.Value();
}
