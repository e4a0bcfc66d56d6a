#include "tables.h"

#include <pybind11/numpy.h>

#include <cstdint>

namespace py = pybind11;

TNewColumns NewColumns(const std::vector<TTableColumn>& columns, py::ssize_t rows) {
  TNewColumns made;
  const auto add = [&](const TTableColumn& column, auto array) {
    made.Values.emplace_back(array.mutable_data());
    made.Arrays[py::str(column.Name)] = std::move(array);
  };
  for (const TTableColumn& column : columns) {
    if (column.Real)
      add(column, py::array_t<double>(rows));
    else
      add(column, py::array_t<std::int64_t>(rows));
  }
  return made;
}

py::object TableOf(const py::dict& columns, const char* indexName, const py::dict& attrs) {
  py::module_ pandas;
  try {
    pandas = py::module_::import("pandas");
  } catch (const py::error_already_set& e) {
    if (!e.matches(PyExc_ImportError)) throw;
    return columns;
  }
  // What is left of a pandas removed in part (its compiled parts without
  // the package itself) imports as an empty namespace: no pandas either.
  if (!py::hasattr(pandas, "DataFrame")) return columns;
  // The arrays become the frame's columns as they are: a table as large as
  // memory allows is not held twice.
  py::object frame = pandas.attr("DataFrame")(columns, py::arg("copy") = false);
  if (indexName) frame.attr("index").attr("name") = indexName;
  frame.attr("attrs").attr("update")(attrs);
  return frame;
}
