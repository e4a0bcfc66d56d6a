#include "run.h"

#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "batch_run.h"
#include "interrupt.h"
#include "keywords.h"
#include "run_memory.h"
#include "tables.h"

namespace py = pybind11;

py::object Run(const py::object& ticks, bool summary, const py::kwargs& settings) {
  TSweepRequest request;
  request.Values[TRequestField::Ticks] = NumberText(ticks, "ticks");
  if (summary) request.Values[TRequestField::Summary] = "";
  bool listed = false;
  for (const auto& [key, value] : settings) {
    const auto keyword = key.cast<std::string>();
    const auto field = FieldOfKeyword(keyword);
    if (!field) throw py::type_error("run() got an unexpected keyword argument '" + keyword + "'");
    request.Set(*field, SweepText(value, keyword));
    listed = listed || IsValueList(value);
  }
  // A list makes a sweep even when it holds one value, so that the rows'
  // columns do not depend on the length of a list.
  if (listed && !settings.contains("runs")) request.Values[TRequestField::Runs] = "1";
  const TBatchOptions options = OptionsOf(request);
  // All rows are held at once: ask for no more than the machine has.
  const std::uint64_t needs = TableMemory(options);
  if (const auto available = AvailableMemoryNow(); available && needs > *available) {
    const std::string message =
        "run(): its rows would take about " + MemoryText(needs) + " of memory, and " +
        MemoryText(*available) +
        " is available; ask for fewer rows (summary=True, fewer ticks or runs), or write them "
        "to a file with tomvelar-batch --out";
    PyErr_SetString(PyExc_MemoryError, message.c_str());
    throw py::error_already_set();
  }

  std::ostringstream rows;
  const TBatchOutcome outcome = WithoutInterpreterLock([&] {
    TInterruptCheck check;
    std::stop_source stop;
    TBatchPlan plan;
    // A signal handler that raised (Ctrl-C) stops the runs; its exception is set.
    plan.Progress = [&check, &stop](std::uint64_t, std::uint64_t) {
      if (check.Due() && !check.GoOn()) stop.request_stop();
    };
    return RunBatch(options, {rows, nullptr, {}}, plan, stop.get_token());
  });
  if (outcome.End == TBatchEnd::Stopped || PyErr_Occurred()) throw py::error_already_set();
  if (outcome.End == TBatchEnd::Failed) throw std::runtime_error(outcome.Error);
  return TableOf(ColumnsOfCsv(rows.str()));
}
