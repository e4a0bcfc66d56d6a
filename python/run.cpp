#include "run.h"

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "batch_files.h"
#include "interrupt.h"
#include "keywords.h"
#include "messages.h"
#include "run_file.h"
#include "run_memory.h"
#include "run_settings.h"
#include "setting_values.h"
#include "sweep_merge.h"
#include "sweep_record.h"
#include "sweep_table.h"
#include "tables.h"

namespace py = pybind11;

namespace {

// How messages name a schedule given as a DataFrame.
constexpr const char* kScheduleFrame = "the schedule DataFrame (row 0 is line 2)";

// A tick or value of a schedule's row as the run file's text: a number as
// the batch runner reads it from the command line, text as it stands (as a
// run file read by pandas gives it), which the run file's reader then checks.
// Text is one field, nothing else: a comma or a line break would make others.
std::string FieldText(const py::handle field, const char* keyword, std::size_t row) {
  if (!py::isinstance<py::str>(field)) return NumberText(field, keyword);
  std::string text = TextOf(field);
  if (text.find_first_of(",\r\n") != std::string::npos)
    throw py::value_error(std::string(keyword) + ": row " + std::to_string(row) +
                          " of the DataFrame: " + Quoted(text) + " is not one number");
  return text;
}

// A DataFrame with the columns tick, parameter and value as the text of a
// run file.
std::string RunFileOfFrame(const py::handle frame) {
  const py::object columns = frame.attr("columns");
  for (const char* name : {"tick", "parameter", "value"})
    if (!columns.contains(py::str(name)))
      throw py::value_error(
          "schedule: a DataFrame needs the columns tick, parameter and value (a run file's)");
  std::string text(kRunFileHeader);
  text += '\n';
  py::list names;
  for (const char* name : {"tick", "parameter", "value"}) names.append(name);
  const py::object rows = frame[names].attr("itertuples")(false, py::none());
  std::size_t row = 0;
  for (const py::handle tuple : rows) {
    const auto fields = py::reinterpret_borrow<py::tuple>(tuple);
    text += FieldText(fields[0], "schedule: tick", row);
    text += ',';
    // A parameter is a setting's name, nothing else: text that holds a
    // comma or a line break would make other rows of the run file.
    const std::string parameter = TextOf(py::str(fields[1]));
    if (!SettingNamed(parameter))
      throw py::value_error("schedule: row " + std::to_string(row) +
                            " of the DataFrame: the parameter " + Quoted(parameter) +
                            " is no setting (" + SettingNames() + ")");
    text += parameter;
    text += ',';
    text += FieldText(fields[2], "schedule: value", row);
    text += '\n';
    ++row;
  }
  return text;
}

// A run file's path as os.fspath gives it, or nothing for what is none.
std::optional<std::string> PathOf(const py::handle value) {
  if (!py::isinstance<py::str>(value) && !py::hasattr(value, "__fspath__")) return std::nullopt;
  // The bytes of the path, as the file system takes them (os.fsencode).
  return py::module_::import("os").attr("fsencode")(value).cast<std::string>();
}

// The keywords of run() and outcomes() as a request, with the progress
// report and a schedule given as a DataFrame.
struct TKeywords {
  TSweepRequest Request;
  py::object Progress = py::none();
  std::optional<std::string> FrameRunFile;
};

TKeywords ReadKeywords(const py::object& ticks, const py::kwargs& keywords, const char* function) {
  TKeywords read;
  TSweepRequest& request = read.Request;
  request.Values[TRequestField::Ticks] = NumberText(ticks, "ticks");
  bool listed = false;
  for (const auto& [key, value] : keywords) {
    const auto keyword = TextOf(key);
    if (keyword == "progress") {
      if (!value.is_none() && !PyCallable_Check(value.ptr()))
        throw py::type_error("progress: expected a callable or None");
      read.Progress = py::reinterpret_borrow<py::object>(value);
      continue;
    }
    if (keyword == "until_settled" && std::string_view(function) == "run") {
      if (!PyBool_Check(value.ptr()))
        throw py::type_error("until_settled: expected True or False, not " +
                             py::str(py::type::of(value).attr("__name__")).cast<std::string>());
      if (value.cast<bool>()) request.Values[TRequestField::UntilSettled] = "";
      continue;
    }
    const auto field = FieldOfKeyword(keyword);
    if (!field)
      throw py::type_error(std::string(function) + "() got an unexpected keyword argument '" +
                           keyword + "'");
    if (*field == TRequestKey(TRequestField::Schedule)) {
      if (const auto path = PathOf(value)) {
        request.Set(*field, *path);
      } else if (py::hasattr(value, "itertuples")) {
        read.FrameRunFile = RunFileOfFrame(value);
        request.Set(*field, kScheduleFrame);
      } else {
        throw py::type_error("schedule: expected a run file's path or a DataFrame, not " +
                             py::str(py::type::of(value).attr("__name__")).cast<std::string>());
      }
      continue;
    }
    request.Set(*field, SweepText(value, keyword));
    listed = listed || IsValueList(value);
  }
  // A list makes a sweep even when it holds one value, so that the rows'
  // columns do not depend on the length of a list.
  if (listed && !keywords.contains("runs")) request.Values[TRequestField::Runs] = "1";
  return read;
}

TBatchOptions OptionsOfKeywords(const TKeywords& read) {
  return OptionsOf(read.Request, [&read](const std::string& path) {
    return read.FrameRunFile ? ParseRunFile(*read.FrameRunFile, kScheduleFrame)
                             : ReadRunFileInterruptibly(path);
  });
}

// All rows are held at once: ask for no more than the machine has.
void CheckMemory(std::uint64_t needs) {
  if (const auto available = AvailableMemoryNow(); available && needs > *available) {
    const std::string message =
        "run(): its rows would take about " + MemoryText(needs) + " of memory, and " +
        MemoryText(*available) +
        " is available; ask for fewer rows (summary=True, every=, fewer ticks or runs), or "
        "write them to a file with tomvelar-batch --out";
    Raise(PyExc_MemoryError, message);
  }
}

// Does `work` (given a plan whose progress calls `progress`, and a stop)
// without the interpreter lock; a signal (Ctrl-C) or the progress callable
// that raised stops it, and its exception is raised. The work is part
// `share` (from 0) of `shares` equal parts of what the progress reports.
template <class TWork>
void Compute(const py::object& progress, const TWork& work, std::uint64_t shares = 1,
             std::uint64_t share = 0) {
  const TBatchOutcome outcome = WithoutInterpreterLock([&] {
    TInterruptCheck check;
    std::stop_source stop;
    TBatchPlan plan;
    plan.Progress = [&](std::uint64_t done, std::uint64_t total) {
      // Once stopped, Python is not called again: its exception stays set
      // as it was raised, for run() to raise.
      if (stop.stop_requested() || (!check.Due() && done < total)) return;
      const bool goOn = check.GoOn([&] {
        if (!progress.is_none()) progress(share * total + done, shares * total);
      });
      if (!goOn) stop.request_stop();
    };
    return work(plan, stop.get_token());
  });
  if (outcome.Value == TBatchEnd::Stopped || PyErr_Occurred()) throw py::error_already_set();
  if (!outcome) throw std::runtime_error(outcome.Message);
}

// Where a table came from: the module's version, the keywords as the run
// read them (as text; a switch as True) and the batch runner's command that
// writes the same rows.
py::dict Provenance(const TKeywords& read, const TBatchOptions& options) {
  py::dict keywords;
  const auto add = [&keywords](TRequestKey key, const std::string& value) {
    py::str name(std::string(FieldName(key, TNaming::Keywords)));
    keywords[name] = value.empty() ? py::object(py::bool_(true)) : py::object(py::str(value));
  };
  for (const auto& [setting, value] : read.Request.Settings) add(setting, value);
  // outcomes() is run() with these, not its keywords.
  const bool outcomes = read.Request.Values.contains(TRequestField::Outcomes);
  for (const auto& [field, value] : read.Request.Values)
    if (!outcomes || (field != TRequestField::Outcomes && field != TRequestField::UntilSettled))
      add(field, value);
  py::dict attrs;
  attrs["tomvelar_version"] = TomvelarVersion();
  attrs["keywords"] = keywords;
  attrs["command"] = GivenCommand(options, read.FrameRunFile);
  return attrs;
}

// outcomes() as the batch runner's --until-settled --outcomes - (standard
// output, in the command).
TKeywords OutcomesKeywords(const py::object& ticks, const py::kwargs& keywords) {
  TKeywords read = ReadKeywords(ticks, keywords, "outcomes");
  read.Request.Values[TRequestField::Outcomes] = "-";
  read.Request.Values[TRequestField::UntilSettled] = "";
  return read;
}

// run()'s keywords, with its summary switch.
TKeywords RunKeywords(const py::object& ticks, bool summary, const py::kwargs& keywords) {
  TKeywords read = ReadKeywords(ticks, keywords, "run");
  if (summary) read.Request.Values[TRequestField::Summary] = "";
  return read;
}

}  // namespace

py::dict ShardPlan(const std::string& function, const py::object& ticks, bool summary,
                   const py::kwargs& keywords) {
  const TKeywords read = function == "outcomes" ? OutcomesKeywords(ticks, keywords)
                                                : RunKeywords(ticks, summary, keywords);
  const TBatchOptions options = OptionsOfKeywords(read);
  py::list columns;
  for (const TTableColumn& column : TableColumns(options))
    columns.append(py::make_tuple(column.Name, column.Real));
  py::dict plan;
  plan["args"] = GivenArgs(options, read.FrameRunFile.has_value());
  plan["run_file"] = read.FrameRunFile ? py::object(py::str(*read.FrameRunFile)) : py::none();
  plan["runs"] = options.Sweep.RunCount();
  plan["jobs_given"] = options.Jobs != 0;
  plan["columns"] = columns;
  plan["attrs"] = Provenance(read, options);
  return plan;
}

void RunShard(const std::vector<std::string>& args, const std::optional<std::string>& runFile) {
  const TBatchArgs parsed = ParseBatchArgs(args, [&runFile](const std::string& path) {
    return runFile && path == "-" ? ParseRunFile(*runFile, kScheduleFrame)
                                  : ReadRunFileInterruptibly(path);
  });
  if (!parsed.Value) {
    RaiseIfSet();
    throw py::value_error(parsed.Message);
  }
  const TBatchOutcome outcome =
      WithoutInterpreterLock([&] { return WriteSweep(*parsed.Value, [](const std::string&) {}); });
  if (!outcome) throw std::runtime_error(outcome.Message);
}

void MergeParts(const std::vector<std::string>& parts, const std::string& out) {
  const TMergeOutcome merged = WithoutInterpreterLock([&] { return MergeSweepParts(parts, out); });
  if (!merged) {
    if (merged.Why == TWhy::Refused) throw py::value_error(merged.Message);
    throw std::runtime_error(merged.Message);
  }
}

py::object Run(const py::object& ticks, bool summary, const py::kwargs& keywords) {
  const TKeywords read = RunKeywords(ticks, summary, keywords);
  const TBatchOptions options = OptionsOfKeywords(read);

  // Until settled, a run's rows are known once it is known where it settles.
  std::vector<TRunOutcome> settled;
  const std::uint64_t passes = options.UntilSettled ? 2 : 1;
  if (options.UntilSettled)
    Compute(
        read.Progress,
        [&](const TBatchPlan& plan, std::stop_token stop) {
          return SweepOutcomes(options, settled, plan, stop);
        },
        passes, 0);
  const std::vector<std::uint64_t> starts = TableRowStarts(options, settled);
  const std::vector<TTableColumn> names = TableColumns(options);
  CheckMemory(options.UntilSettled ? starts.back() * names.size() * 8 : TableMemory(options));

  // The columns, as large as the table, filled in place.
  const TNewColumns columns = NewColumns(names, static_cast<py::ssize_t>(starts.back()));
  Compute(
      read.Progress,
      [&](const TBatchPlan& plan, std::stop_token stop) {
        return FillTable(options, starts, columns.Values, plan, stop, settled);
      },
      passes, passes - 1);
  return TableOf(columns.Arrays, nullptr, Provenance(read, options));
}

py::object Outcomes(const py::object& ticks, const py::kwargs& keywords) {
  const TKeywords read = OutcomesKeywords(ticks, keywords);
  const TBatchOptions options = OptionsOfKeywords(read);
  std::vector<TRunOutcome> outcomes;
  Compute(read.Progress, [&](const TBatchPlan& plan, std::stop_token stop) {
    return SweepOutcomes(options, outcomes, plan, stop);
  });
  const TNewColumns columns =
      NewColumns(TableColumns(options), static_cast<py::ssize_t>(outcomes.size()));
  FillOutcomeTable(options, outcomes, columns.Values);
  return TableOf(columns.Arrays, nullptr, Provenance(read, options));
}
