#include "tables.h"

namespace py = pybind11;

py::object TableOf(const py::dict& columns, const char* indexName) {
  py::module_ pandas;
  try {
    pandas = py::module_::import("pandas");
  } catch (const py::error_already_set& e) {
    if (!e.matches(PyExc_ImportError)) throw;
    return columns;
  }
  // The arrays become the frame's columns as they are: a table as large as
  // memory allows is not held twice.
  py::object frame = pandas.attr("DataFrame")(columns, py::arg("copy") = false);
  if (indexName) frame.attr("index").attr("name") = indexName;
  return frame;
}
