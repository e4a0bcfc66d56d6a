#include "keywords.h"

#include <cmath>
#include <cstdint>
#include <stdexcept>

#include "messages.h"
#include "sweep.h"
#include "text.h"

namespace py = pybind11;

namespace {

std::string TypeName(py::handle value) { return py::str(py::type::of(value).attr("__name__")); }

// NumPy scalars and arrays as the Python numbers and lists they hold.
py::object Plain(py::handle value) {
  if (py::hasattr(value, "tolist") && py::hasattr(value, "dtype")) return value.attr("tolist")();
  return py::reinterpret_borrow<py::object>(value);
}

std::string PlainNumberText(py::handle value, std::string_view keyword) {
  if (PyFloat_Check(value.ptr())) {
    const double number = value.cast<double>();
    if (!std::isfinite(number))
      throw py::value_error(std::string(keyword) + "=" + py::repr(value).cast<std::string>() +
                            " is not a finite number");
    return platform::ShortestDotDecimal(number);
  }
  if (PyLong_Check(value.ptr()) && !PyBool_Check(value.ptr())) return py::str(value);
  throw py::type_error(std::string(keyword) + ": expected a number, not " + TypeName(value));
}

}  // namespace

std::optional<TRequestKey> FieldOfKeyword(std::string_view keyword) {
  const auto key = FieldNamed(keyword, TNaming::Keywords);
  if (!key) return std::nullopt;
  // The settings of a run, and how many runs and ticks.
  if (std::holds_alternative<TRunSetting>(*key)) return key;
  const auto field = std::get<TRequestField>(*key);
  using enum TRequestField;
  if (field == Runs || field == Ticks || field == Every || field == Jobs || field == Schedule)
    return key;
  return std::nullopt;
}

std::string NumberText(py::handle value, std::string_view keyword) {
  return PlainNumberText(Plain(value), keyword);
}

bool IsValueList(py::handle value) {
  // Text is a value as typed; a mapping or a set has no order of values.
  if (py::isinstance<py::str>(value) || py::isinstance<py::bytes>(value) ||
      PyDict_Check(value.ptr()) || PyAnySet_Check(value.ptr()))
    return false;
  // A NumPy array of no dimensions is a number.
  if (py::hasattr(value, "ndim") && py::hasattr(value, "dtype"))
    return value.attr("ndim").cast<int>() > 0;
  return py::hasattr(value, "__iter__");
}

std::string SweepText(py::handle value, std::string_view keyword) {
  if (py::isinstance<py::str>(value)) return TextOf(value);
  if (!IsValueList(value)) return NumberText(value, keyword);
  const std::string name(keyword);
  const std::string tooMany = name + ": more than " + std::to_string(kMaxSweepValues) +
                              " values, the most a sweep takes of one setting";
  // The size first, where it is known (a range, a list, an array), so that
  // nothing is listed of what is too large; an iterator is read no further
  // than the most a sweep takes.
  if (py::hasattr(value, "dtype") && py::hasattr(value, "size")) {
    if (value.attr("size").cast<std::uint64_t>() > kMaxSweepValues) throw py::value_error(tooMany);
  } else if (py::hasattr(value, "__len__")) {
    const Py_ssize_t size = PyObject_Size(value.ptr());
    if (size < 0) {
      if (!PyErr_ExceptionMatches(PyExc_OverflowError)) throw py::error_already_set();
      PyErr_Clear();
      throw py::value_error(tooMany);
    }
    if (static_cast<std::uint64_t>(size) > kMaxSweepValues) throw py::value_error(tooMany);
  }
  const py::object items = Plain(value);
  std::string text;
  std::size_t count = 0;
  for (py::handle item : items) {
    if (++count > kMaxSweepValues) throw py::value_error(tooMany);
    if (!text.empty()) text += ',';
    text += NumberText(item, keyword);
  }
  if (count == 0) throw py::value_error(name + ": the list is empty; a sweep needs a value");
  return text;
}

TBatchOptions OptionsOf(const TSweepRequest& request, const TRunFileReader& readRunFile) {
  TBatchArgs checked = CheckSweepRequest(request, TNaming::Keywords, readRunFile);
  if (!checked.Value) {
    RaiseIfSet();
    throw py::value_error(checked.Message);
  }
  for (const std::string& note : checked.Value->Notes) Warn(note);
  return std::move(*checked.Value);
}
