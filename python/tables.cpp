#include "tables.h"

#include <pybind11/numpy.h>

#include <charconv>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "run_settings.h"
#include "sweep.h"

namespace py = pybind11;

namespace {

// Columns that hold reals even when every value happens to be whole (all
// prices at scale 1), so that their type does not depend on the run: the
// statistics, and the settings that are real numbers.
constexpr std::string_view kRealStatistics[] = {"price", "largest_share", "hhi", "mean_price"};

bool IsRealColumn(std::string_view name) {
  for (std::string_view real : kRealStatistics)
    if (name == real) return true;
  const auto setting = SettingNamed(name);
  return setting && ShapeOf(*setting).Real;
}

template <typename T>
bool Parse(std::string_view field, T& value) {
  const char* end = field.data() + field.size();
  const auto [ptr, ec] = std::from_chars(field.data(), end, value);
  return !field.empty() && ec == std::errc() && ptr == end;
}

py::array Column(const std::vector<std::string_view>& fields, bool real) {
  const auto n = static_cast<py::ssize_t>(fields.size());
  if (!real) {
    py::array_t<std::int64_t> whole(n);
    auto out = whole.mutable_unchecked<1>();
    bool allWhole = true;
    for (py::ssize_t i = 0; i < n && allWhole; ++i)
      allWhole = Parse(fields[static_cast<std::size_t>(i)], out(i));
    if (allWhole) return whole;
  }
  py::array_t<double> reals(n);
  auto out = reals.mutable_unchecked<1>();
  for (py::ssize_t i = 0; i < n; ++i)
    if (!Parse(fields[static_cast<std::size_t>(i)], out(i)))
      out(i) = std::numeric_limits<double>::quiet_NaN();
  return reals;
}

}  // namespace

py::dict ColumnsOfCsv(std::string_view csv) {
  std::vector<std::string_view> lines;
  while (!csv.empty()) {
    const auto end = csv.find('\n');
    lines.push_back(csv.substr(0, end));
    if (end == std::string_view::npos) break;
    csv.remove_prefix(end + 1);
  }
  py::dict columns;
  if (lines.empty()) return columns;
  const std::vector<std::string_view> names = SplitList(lines[0]);
  std::vector<std::vector<std::string_view>> fields(names.size());
  for (auto& column : fields) column.reserve(lines.size() - 1);
  for (std::size_t r = 1; r < lines.size(); ++r) {
    const std::vector<std::string_view> row = SplitList(lines[r]);
    for (std::size_t c = 0; c < names.size(); ++c)
      fields[c].push_back(c < row.size() ? row[c] : std::string_view());
  }
  for (std::size_t c = 0; c < names.size(); ++c)
    columns[py::str(std::string(names[c]))] = Column(fields[c], IsRealColumn(names[c]));
  return columns;
}

py::object TableOf(const py::dict& columns, const char* indexName) {
  py::module_ pandas;
  try {
    pandas = py::module_::import("pandas");
  } catch (const py::error_already_set& e) {
    if (!e.matches(PyExc_ImportError)) throw;
    return columns;
  }
  py::object frame = pandas.attr("DataFrame")(columns);
  if (indexName) frame.attr("index").attr("name") = indexName;
  return frame;
}
