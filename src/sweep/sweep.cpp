/*
 * Turns the text of a sweep setting into its values, and a run number into the settings of that
 * run. ExpandNumbers splits the text at commas and ExpandItem appends each number or range to one
 * shared vector, so the size limit and the search for repeats cover the whole list. RunCount
 * multiplies the lengths of the value lists, and RunAt decodes an index below that product by
 * division, so no table of runs is kept.
 */
#include "sweep.h"

#include <algorithm>
#include <cmath>

#include "text.h"

namespace {

constexpr const char* kCommaHint = "a comma separates values; use a full stop as decimal separator";

// One item of a list: a number or a range.
TOutcome ExpandItem(std::string_view list, std::string_view item, std::vector<double>& values) {
  const auto first = item.find(':');
  if (first == std::string_view::npos) {
    if (TOutcome listed = CheckListedNumber(list, item); !listed) return listed;
    const TResult<double> number = ReadNumber(item);
    if (!number.Value) return TOutcome::Refused(number.Message);
    values.push_back(*number.Value);
    return Done();
  }
  const auto second = item.find(':', first + 1);
  if (second == std::string_view::npos || item.find(':', second + 1) != std::string_view::npos) {
    return TOutcome::Refused(Quoted(item) + " is not a range start:stop:step");
  }
  const std::string_view parts[] = {
      item.substr(0, first), item.substr(first + 1, second - first - 1), item.substr(second + 1)};
  // The whole list goes along because a comma elsewhere in it makes a leading zero suspect:
  // "0,05:1:1" is refused for its "05", while "05:1:1" alone passes this check.
  for (std::string_view part : parts) {
    if (TOutcome listed = CheckListedNumber(list, part); !listed) return listed;
  }
  double bounds[3] = {};
  for (std::size_t k = 0; k < 3; ++k) {
    const TResult<double> number = ReadNumber(parts[k]);
    if (!number.Value)
      return TOutcome::Refused("range " + Quoted(item) +
                               " needs three numbers start:stop:step: " + number.Message);
    bounds[k] = *number.Value;
  }
  const auto [start, stop, step] = bounds;
  // Written as a negation so that a step that is not a number is refused too.
  if (!(step > 0)) {
    return TOutcome::Refused("range " + Quoted(item) + " needs a step above 0");
  }
  if (stop < start) {
    return TOutcome::Refused("range " + Quoted(item) + " stops below its start");
  }
  // The small allowance keeps the stop when decimal steps reach it only up to
  // rounding (0.98:1.3:0.02 ends at 1.3).
  const double steps = std::floor((stop - start) / step + 1e-9);
  // The comparison as doubles comes first: it stops infinity, NaN and huge counts before the cast
  // to an integer, which is undefined for them. The added 1 is the start itself, and values of
  // earlier items count towards the limit.
  if (!(steps < static_cast<double>(kMaxSweepValues)) ||
      values.size() + static_cast<std::size_t>(steps) + 1 > kMaxSweepValues) {
    return TOutcome::Refused("range " + Quoted(item) + " has more than " +
                             platform::IntToStr(static_cast<long long>(kMaxSweepValues)) +
                             " values");
  }
  // The same allowance may put the last value a hair past the stop: it is the stop.
  const auto n = static_cast<long long>(steps);
  // Multiplying from the start keeps rounding errors from adding up over a long range. 1:2:0.4 has
  // 2 whole steps and gives 1, 1.4 and 1.8, without the stop.
  for (long long i = 0; i <= n; ++i)
    values.push_back(std::min(start + static_cast<double>(i) * step, stop));
  return Done();
}

}  // namespace

// The items are views into `text`, which must outlive them. An empty text gives one empty item,
// and a trailing comma a last empty one.
std::vector<std::string_view> SplitList(std::string_view text) {
  std::vector<std::string_view> items;
  for (;;) {
    const auto comma = text.find(',');
    items.push_back(text.substr(0, comma));
    if (comma == std::string_view::npos) return items;
    text.remove_prefix(comma + 1);
  }
}

TOutcome CheckListedNumber(std::string_view text, std::string_view item) {
  if (TOutcome signs = CheckSigns(item); !signs) return signs;
  std::string_view digits = TrimBlanks(item);
  // The sign is dropped so that "-05" is caught like "05"; "0" and "0.5" pass, having no digit
  // after the zero.
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) digits.remove_prefix(1);
  if (text.find(',') != std::string_view::npos && digits.size() > 1 && digits[0] == '0' &&
      digits[1] >= '0' && digits[1] <= '9')
    return TOutcome::Refused(Quoted(text) + ": " + Quoted(TrimBlanks(item)) +
                             " has a leading zero (" + kCommaHint + ")");
  return Done();
}

std::string RepeatedValue(std::string_view text, std::string_view value) {
  return Quoted(text) + " gives " + std::string(value) + " twice (" + kCommaHint +
         "; --runs repeats runs)";
}

bool IsSweepText(std::string_view text) {
  return text.find(',') != std::string_view::npos || text.find(':') != std::string_view::npos;
}

TResult<std::vector<double>> ExpandNumbers(std::string_view text) {
  using TNumbers = TResult<std::vector<double>>;
  std::vector<double> values;
  for (std::string_view item : SplitList(text)) {
    if (TOutcome expanded = ExpandItem(text, item, values); !expanded)
      return TNumbers::Refused(std::move(expanded.Message));
    // A range checks its size before it adds values, but a single number does not, so the limit is
    // tested again here.
    if (values.size() > kMaxSweepValues)
      return TNumbers::Refused(
          "more than " + platform::IntToStr(static_cast<long long>(kMaxSweepValues)) + " values");
  }
  // Repeats are found across items as well: "1:3:1,2" gives 2 twice.
  if (const auto twice = RepeatedIn(values, [](double v) { return v; }))
    return TNumbers::Refused(RepeatedValue(text, platform::ShortestDotDecimal(*twice)));
  return {std::move(values), {}};
}

std::array<std::vector<TSettingValue>, kRunSettingCount> TSweep::DefaultValues() {
  std::array<std::vector<TSettingValue>, kRunSettingCount> values;
  for (const TSettingShape& shape : kSettingShapes)
    values[static_cast<std::size_t>(shape.Setting)] = {shape.Get(kDefaultRunSettings)};
  return values;
}

std::uint64_t TSweep::RunCount() const {
  std::uint64_t count = Repeats;
  for (const std::vector<TSettingValue>& values : Values) {
    const std::uint64_t size = values.size();
    // Dividing first finds an overflow before the product can wrap. An empty list skips the
    // division by zero and makes the count 0.
    if (size != 0 && count > UINT64_MAX / size) return 0;
    count *= size;
  }
  return count;
}

TSweepRun TSweep::RunAt(std::uint64_t index) const {
  TSweepRun run;
  // Stored first, since `digit` divides `index` down as it goes.
  run.Index = index;
  // Mixed radix, the last setting (seed with its repeats) the fastest digit.
  const auto digit = [&index](std::size_t size) {
    const std::uint64_t d = index % size;
    index /= size;
    return static_cast<std::size_t>(d);
  };
  const auto& swept = kSweptSettings;
  for (auto it = swept.rbegin(); it != swept.rend(); ++it) {
    const std::vector<TSettingValue>& values = Of(*it);
    if (*it != TRunSetting::Seed) {
      ShapeOf(*it).Set(run.Settings, values[digit(values.size())]);
      continue;
    }
    // The options refuse repeats that would pass the largest seed.
    const std::size_t seed = digit(values.size() * Repeats);
    // With seeds 10 and 20 and 3 repeats, the seed digit runs from 0 to 5: index 4 gives 20 + 1 =
    // 21, and index 7 gives digit 1, seed 11, and leaves 1 for the next setting.
    run.Settings.Seed = static_cast<std::uint32_t>(values[seed / Repeats].Number) +
                        static_cast<std::uint32_t>(seed % Repeats);
  }
  // These settings use up no digit, yet RunCount multiplies their list lengths in, so each must
  // hold exactly one value for the indexes to name distinct runs.
  for (const TSettingShape& shape : kSettingShapes)
    if (!shape.Swept) shape.Set(run.Settings, Of(shape.Setting).front());
  return run;
}
