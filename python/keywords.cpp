#include "keywords.h"

#include <stdexcept>

#include "text.h"

namespace py = pybind11;

namespace {

struct TKeyword {
  std::string_view Name;
  std::string_view Option;
};

constexpr TKeyword kKeywords[] = {
    {"markets", "--markets"},
    {"cell_size", "--cell-size"},
    {"seed", "--seed"},
    {"width", "--width"},
    {"height", "--height"},
    {"scale", "--scale"},
    {"travel_rate", "--travel-rate"},
    {"prod_cost", "--prod-cost"},
    {"runs", "--runs"},
    {"ticks", "--ticks"},
};

std::string TypeName(py::handle value) { return py::str(py::type::of(value).attr("__name__")); }

// NumPy scalars and arrays as the Python numbers and lists they hold.
py::object Plain(py::handle value) {
  if (py::hasattr(value, "tolist") && py::hasattr(value, "dtype")) return value.attr("tolist")();
  return py::reinterpret_borrow<py::object>(value);
}

std::string PlainNumberText(py::handle value, std::string_view keyword) {
  if (PyFloat_Check(value.ptr())) return platform::ShortestDotDecimal(value.cast<double>());
  if (PyLong_Check(value.ptr()) && !PyBool_Check(value.ptr())) return py::str(value);
  throw py::type_error(std::string(keyword) + ": expected a number, not " + TypeName(value));
}

}  // namespace

std::string OptionOfKeyword(std::string_view keyword) {
  for (const TKeyword& k : kKeywords)
    if (k.Name == keyword) return std::string(k.Option);
  return {};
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

std::string OptionArg(std::string_view keyword, const std::string& text) {
  return OptionOfKeyword(keyword) + "=" + text;
}

TBatchOptions OptionsOf(const std::vector<std::string>& args) {
  TBatchArgs parsed = ParseBatchArgs(args);
  if (!parsed.Options) throw py::value_error(parsed.Error);
  for (const std::string& note : parsed.Options->Notes)
    if (PyErr_WarnEx(PyExc_UserWarning, note.c_str(), 1) != 0) throw py::error_already_set();
  return std::move(*parsed.Options);
}
