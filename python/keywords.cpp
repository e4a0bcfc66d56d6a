#include "keywords.h"

#include <cmath>
#include <stdexcept>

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
  const py::object plain = Plain(value);
  return py::isinstance<py::list>(plain) || py::isinstance<py::tuple>(plain) ||
         PyRange_Check(plain.ptr());
}

std::string SweepText(py::handle value, std::string_view keyword) {
  const py::object plain = Plain(value);
  if (py::isinstance<py::str>(plain)) return plain.cast<std::string>();
  if (IsValueList(plain)) {
    if (py::len(plain) == 0)
      throw py::value_error(std::string(keyword) + ": the list is empty; a sweep needs a value");
    std::string text;
    for (py::handle item : plain) {
      if (!text.empty()) text += ',';
      text += NumberText(item, keyword);
    }
    return text;
  }
  return PlainNumberText(plain, keyword);
}

TBatchOptions OptionsOf(const TSweepRequest& request, const TRunFileReader& readRunFile) {
  TBatchArgs checked = CheckSweepRequest(request, TNaming::Keywords, readRunFile);
  if (!checked.Value) throw py::value_error(checked.Message);
  for (const std::string& note : checked.Value->Notes)
    if (PyErr_WarnEx(PyExc_UserWarning, note.c_str(), 1) != 0) throw py::error_already_set();
  return std::move(*checked.Value);
}
