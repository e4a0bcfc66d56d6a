#include "run.h"

#include <pybind11/numpy.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "interrupt.h"
#include "keywords.h"
#include "run_file.h"
#include "run_memory.h"
#include "run_settings.h"
#include "setting_values.h"
#include "sweep_table.h"
#include "tables.h"

namespace py = pybind11;

namespace {

// How messages name a schedule given as a DataFrame.
constexpr const char* kScheduleFrame = "the schedule DataFrame (row 0 is line 2)";

// A DataFrame with the columns tick, parameter and value as the text of a
// run file, each number as the batch runner reads it from the command line.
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
    text += NumberText(fields[0], "schedule: tick");
    text += ',';
    // A parameter is a setting's name, nothing else: text that holds a
    // comma or a line break would make other rows of the run file.
    const std::string parameter = py::str(fields[1]).cast<std::string>();
    if (!SettingNamed(parameter))
      throw py::value_error("schedule: row " + std::to_string(row) +
                            " of the DataFrame: the parameter " + Quoted(parameter) +
                            " is no setting (" + SettingNames() + ")");
    text += parameter;
    text += ',';
    text += NumberText(fields[2], "schedule: value");
    text += '\n';
    ++row;
  }
  return text;
}

// A run file's path as os.fspath gives it, or nothing for what is none.
std::optional<std::string> PathOf(const py::handle value) {
  if (!py::isinstance<py::str>(value) && !py::hasattr(value, "__fspath__")) return std::nullopt;
  return py::module_::import("os").attr("fspath")(value).cast<std::string>();
}

}  // namespace

py::object Run(const py::object& ticks, bool summary, const py::kwargs& keywords) {
  TSweepRequest request;
  request.Values[TRequestField::Ticks] = NumberText(ticks, "ticks");
  if (summary) request.Values[TRequestField::Summary] = "";
  py::object progress = py::none();
  std::optional<std::string> frameRunFile;
  bool listed = false;
  for (const auto& [key, value] : keywords) {
    const auto keyword = key.cast<std::string>();
    if (keyword == "progress") {
      if (!value.is_none() && !PyCallable_Check(value.ptr()))
        throw py::type_error("progress: expected a callable or None");
      progress = py::reinterpret_borrow<py::object>(value);
      continue;
    }
    const auto field = FieldOfKeyword(keyword);
    if (!field) throw py::type_error("run() got an unexpected keyword argument '" + keyword + "'");
    if (*field == TRequestKey(TRequestField::Schedule)) {
      if (const auto path = PathOf(value)) {
        request.Set(*field, *path);
      } else if (py::hasattr(value, "itertuples")) {
        frameRunFile = RunFileOfFrame(value);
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
  const TBatchOptions options = OptionsOf(request, [&frameRunFile](const std::string& path) {
    return frameRunFile ? ParseRunFile(*frameRunFile, kScheduleFrame) : ReadRunFile(path);
  });

  // All rows are held at once: ask for no more than the machine has.
  const std::uint64_t needs = TableMemory(options);
  if (const auto available = AvailableMemoryNow(); available && needs > *available) {
    const std::string message =
        "run(): its rows would take about " + MemoryText(needs) + " of memory, and " +
        MemoryText(*available) +
        " is available; ask for fewer rows (summary=True, every=, fewer ticks or runs), or "
        "write them to a file with tomvelar-batch --out";
    PyErr_SetString(PyExc_MemoryError, message.c_str());
    throw py::error_already_set();
  }

  // The columns, as large as the table, filled in place.
  const std::vector<std::uint64_t> starts = TableRowStarts(options);
  const TNewColumns columns =
      NewColumns(TableColumns(options), static_cast<py::ssize_t>(starts.back()));

  const TBatchOutcome outcome = WithoutInterpreterLock([&] {
    TInterruptCheck check;
    std::stop_source stop;
    TBatchPlan plan;
    // A signal handler or the progress report that raised (Ctrl-C) stops the
    // runs; its exception is set.
    plan.Progress = [&](std::uint64_t done, std::uint64_t total) {
      // Once stopped, Python is not called again: its exception stays set
      // as it was raised, for run() to raise.
      if (stop.stop_requested() || (!check.Due() && done < total)) return;
      const bool goOn = check.GoOn([&] {
        if (!progress.is_none()) progress(done, total);
      });
      if (!goOn) stop.request_stop();
    };
    return FillTable(options, starts, columns.Values, plan, stop.get_token());
  });
  if (outcome.Value == TBatchEnd::Stopped || PyErr_Occurred()) throw py::error_already_set();
  if (!outcome) throw std::runtime_error(outcome.Message);
  return TableOf(columns.Arrays);
}
