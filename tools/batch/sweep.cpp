/*
 * Turns the text of a setting into its list of values and numbers the combinations of all
 * settings. A text is split at commas, and each item is a single number or a start:stop:step
 * range, expanded in the order typed. RunCount multiplies the sizes of the lists, and RunAt turns
 * an index below that product back into one choice from each. Since a run is known by its index
 * alone, the order of the settings in RunAt decides which run an index means.
 */
#include "sweep.h"

#include <cmath>

#include "text.h"

namespace {

// Empty items are kept: "1,,2" gives three and an empty text gives one, which then go to the
// number parser like any other. The views point into `text`, which must outlive them.
std::vector<std::string_view> SplitCommas(std::string_view text) {
  std::vector<std::string_view> items;
  for (;;) {
    const auto comma = text.find(',');
    items.push_back(text.substr(0, comma));
    if (comma == std::string_view::npos) return items;
    text.remove_prefix(comma + 1);
  }
}

std::string Quoted(std::string_view text) {
  std::string quoted(1, '"');
  quoted.append(text);
  quoted += '"';
  return quoted;
}

// One item of a list: a number or a range.
bool ExpandItem(std::string_view item, std::vector<double>& values, std::string& error) {
  const auto first = item.find(':');
  if (first == std::string_view::npos) {
    const auto value = platform::TryParseDotDecimal(item);
    if (!value) {
      error = Quoted(item) + " is not a number (use a full stop as decimal separator)";
      return false;
    }
    values.push_back(*value);
    return true;
  }
  const auto second = item.find(':', first + 1);
  // Exactly two colons are accepted, so "1:2" and "1:2:3:4" both end here.
  if (second == std::string_view::npos || item.find(':', second + 1) != std::string_view::npos) {
    error = Quoted(item) + " is not a range start:stop:step";
    return false;
  }
  const auto start = platform::TryParseDotDecimal(item.substr(0, first));
  const auto stop = platform::TryParseDotDecimal(item.substr(first + 1, second - first - 1));
  const auto step = platform::TryParseDotDecimal(item.substr(second + 1));
  if (!start || !stop || !step) {
    error = "range " + Quoted(item) + " needs three numbers start:stop:step";
    return false;
  }
  // Written as a negation so that a step that is not a number is refused too.
  if (!(*step > 0)) {
    error = "range " + Quoted(item) + " needs a step above 0";
    return false;
  }
  if (*stop < *start) {
    error = "range " + Quoted(item) + " stops below its start";
    return false;
  }
  // The small allowance keeps the stop when decimal steps reach it only up to
  // rounding (0.98:1.3:0.02 ends at 1.3).
  const double steps = std::floor((*stop - *start) / *step + 1e-9);
  // The first test also stops infinite and undefined counts before the cast, which could not
  // represent them. The second includes the values of earlier items, as the limit holds for the
  // whole list.
  if (!(steps < static_cast<double>(kMaxSweepValues)) ||
      values.size() + static_cast<std::size_t>(steps) + 1 > kMaxSweepValues) {
    error = "range " + Quoted(item) + " has more than " +
            platform::IntToStr(static_cast<long long>(kMaxSweepValues)) + " values";
    return false;
  }
  const auto n = static_cast<long long>(steps);
  // 1:2:0.3 has 3 whole steps and gives 1, 1.3, 1.6 and 1.9. Multiplying instead of adding up
  // keeps rounding errors from growing along the range; equal start and stop give one value.
  for (long long i = 0; i <= n; ++i) values.push_back(*start + static_cast<double>(i) * *step);
  return true;
}

}  // namespace

bool IsSweepText(std::string_view text) {
  return text.find(',') != std::string_view::npos || text.find(':') != std::string_view::npos;
}

std::optional<std::vector<double>> ExpandNumbers(std::string_view text, std::string& error) {
  std::vector<double> values;
  for (std::string_view item : SplitCommas(text)) {
    if (!ExpandItem(item, values, error)) return std::nullopt;
    // Ranges check the limit themselves; this catches lists of single numbers.
    if (values.size() > kMaxSweepValues) {
      error =
          "more than " + platform::IntToStr(static_cast<long long>(kMaxSweepValues)) + " values";
      return std::nullopt;
    }
  }
  return values;
}

std::optional<std::vector<long long>> ExpandWholeNumbers(std::string_view text, long long min,
                                                         long long max, std::string& error) {
  const auto numbers = ExpandNumbers(text, error);
  if (!numbers) return std::nullopt;
  std::vector<long long> values;
  values.reserve(numbers->size());
  for (double number : *numbers) {
    // One fraction refuses the whole text: "1:2:0.5" fails at 1.5.
    if (number != std::trunc(number)) {
      error = platform::ShortestDotDecimal(number) + " is not a whole number";
      return std::nullopt;
    }
    // Must come before the cast below, which is undefined for a double outside the range of the
    // integer type.
    if (number < static_cast<double>(min) || number > static_cast<double>(max)) {
      error = platform::ShortestDotDecimal(number) + " is outside " + platform::IntToStr(min) +
              " to " + platform::IntToStr(max);
      return std::nullopt;
    }
    values.push_back(static_cast<long long>(number));
  }
  return values;
}

std::uint64_t TSweep::RunCount() const {
  const std::uint64_t sizes[] = {
      Markets.size(),   CellSizes.size(), Scales.size(), TravelRates.size(),
      ProdCosts.size(), Seeds.size(),     Repeats};
  std::uint64_t count = 1;
  for (std::uint64_t size : sizes) {
    // Dividing tests for overflow without causing it. A result of 0 thus means either an empty
    // list or too many runs to count.
    if (size != 0 && count > UINT64_MAX / size) return 0;
    count *= size;
  }
  return count;
}

TSweepRun TSweep::RunAt(std::uint64_t index) const {
  TSweepRun run;
  run.Index = index;
  // Mixed radix, the last setting (seed with its repeats) the fastest digit.
  const auto digit = [&index](std::size_t size) {
    const std::uint64_t d = index % size;
    index /= size;
    return static_cast<std::size_t>(d);
  };
  // With 2 production costs, seeds 7 and 100, 3 repeats and single values elsewhere, index 10
  // gives seed digit 10 % 6 = 4 and leaves 1. That is the second cost, and 4 / 3 and 4 % 3 give
  // seed 100 + 1 = 101.
  const std::size_t seedDigit = digit(Seeds.size() * Repeats);
  run.ProdCost = ProdCosts[digit(ProdCosts.size())];
  run.TravelRate = TravelRates[digit(TravelRates.size())];
  run.Scale = Scales[digit(Scales.size())];
  run.CellSize = CellSizes[digit(CellSizes.size())];
  run.Markets = Markets[digit(Markets.size())];
  // The generator's state is 32 bits: repeats past 4294967295 wrap to 0.
  run.Seed = Seeds[seedDigit / Repeats] + static_cast<std::uint32_t>(seedDigit % Repeats);
  return run;
}
