#include "setting_values.h"

#include <cctype>
#include <climits>
#include <cmath>

#include "text.h"

namespace {

template <typename T>
TResult<T> Refused(std::string message) {
  return TResult<T>::Refused(std::move(message));
}

// Messages name a value as it was typed, without the blanks around it.
std::string Typed(std::string_view text) { return Quoted(TrimBlanks(text)); }

// Travel and product costs below 0 mean nothing in the model (and would make
// the choice step scan every market for every cell).
constexpr const char* kNegativeCost = " is negative; costs are 0 or more";

// A number that must be whole and lie from `min` to `max` (a cost: from 0).
TResult<long long> ReadWholeNumber(std::string_view text, long long min, long long max,
                                   bool cost = false) {
  const TResult<double> number = ReadNumber(text);
  if (!number.Value) return Refused<long long>(number.Message);
  const double value = *number.Value;
  if (value != std::trunc(value)) return Refused<long long>(Typed(text) + " is not a whole number");
  if (cost && value < 0) return Refused<long long>(Typed(text) + kNegativeCost);
  if (value < static_cast<double>(min) || value > static_cast<double>(max))
    return Refused<long long>(Typed(text) + " is outside " + platform::IntToStr(min) + " to " +
                              platform::IntToStr(max));
  return {static_cast<long long>(value), {}};
}

// A parameter as its label holds it, which is what the run uses.
TResult<double> ReadLabelled(std::string_view text, bool cost = false) {
  TResult<double> read = ReadNumber(text);
  if (cost && read.Value && *read.Value < 0) return Refused<double>(Typed(text) + kNegativeCost);
  if (read.Value) read.Value = LabelledValue(*read.Value);
  return read;
}

}  // namespace

std::string NoWholeNumber(std::string_view text, long long min, long long max) {
  std::string_view digits = TrimBlanks(text);
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) digits.remove_prefix(1);
  const bool allDigits =
      !digits.empty() && digits.find_first_not_of("0123456789") == std::string_view::npos;
  if (!allDigits) return Quoted(text) + " is not a whole number";
  return Quoted(TrimBlanks(text)) + " is outside " + platform::IntToStr(min) + " to " +
         platform::IntToStr(max);
}

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

std::string_view WholeDigits(std::string_view text) {
  const std::string_view number = TrimBlanks(text);
  const std::size_t point = number.find('.');
  if (point == std::string_view::npos) return text;
  const std::string_view whole = number.substr(0, point);
  const std::string_view digits =
      !whole.empty() && (whole.front() == '+' || whole.front() == '-') ? whole.substr(1) : whole;
  const bool wholeDigits =
      !digits.empty() && digits.find_first_not_of("0123456789") == std::string_view::npos;
  const bool zeros = number.find_first_not_of('0', point + 1) == std::string_view::npos;
  return wholeDigits && zeros ? whole : text;
}

TOutcome CheckSigns(std::string_view text) {
  std::string_view digits = TrimBlanks(text);
  const auto sign = [&digits] {
    return !digits.empty() && (digits.front() == '+' || digits.front() == '-');
  };
  if (!sign()) return Done();
  digits.remove_prefix(1);
  if (!sign()) return Done();
  return TOutcome::Refused(Quoted(text) + " has two signs");
}

TResult<double> ReadNumber(std::string_view text) {
  if (TOutcome signs = CheckSigns(text); !signs) return Refused<double>(std::move(signs.Message));
  const auto value = platform::TryParseDotDecimal(text);
  if (!value)
    return Refused<double>(Quoted(text) +
                           " is not a number (use a full stop as decimal separator)");
  return {value, {}};
}

TResult<TSetupValue> ReadSetupValue(TSetupField field, std::string_view typed) {
  if (TOutcome signs = CheckSigns(typed); !signs)
    return Refused<TSetupValue>(std::move(signs.Message));
  // The setup reads the digits, as its edit field would hold them.
  const std::string_view text = WholeDigits(typed);
  TResult<std::uint16_t> check = CheckSetupField(field, text);
  if (!check.Value) return Refused<TSetupValue>(std::move(check.Message));
  return {TSetupValue{std::string(text), *check.Value}, std::move(check.Message)};
}

TResult<std::uint32_t> ReadSeed(std::string_view text) {
  const TResult<long long> read = ReadWholeNumber(text, 0, UINT32_MAX);
  if (!read.Value) return Refused<std::uint32_t>(read.Message);
  return {static_cast<std::uint32_t>(*read.Value), {}};
}

TResult<int> ReadAreaSide(std::string_view text) {
  const auto value = platform::TryStrToInt(WholeDigits(text));
  if (!value) return Refused<int>(NoWholeNumber(text, 1, kMaxAreaSide));
  if (*value < 1 || *value > kMaxAreaSide)
    return Refused<int>(Typed(text) + " is outside 1 to " + platform::IntToStr(kMaxAreaSide));
  return {*value, {}};
}

TResult<double> ReadScale(std::string_view text) { return ReadLabelled(text); }

TResult<double> ReadTravelRate(std::string_view text) { return ReadLabelled(text, true); }

TResult<int> ReadProdCost(std::string_view text) {
  const TResult<long long> read = ReadWholeNumber(text, 0, INT_MAX, true);
  if (!read.Value) return Refused<int>(read.Message);
  return {static_cast<int>(*read.Value), {}};
}

double LabelledValue(double value) { return platform::StrToFloat(platform::FloatToStr(value)); }

TResult<bool> ReadSwitch(std::string_view text) {
  std::string word(TrimBlanks(text));
  for (char& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const char* yes : {"", "1", "yes", "true", "on"})
    if (word == yes) return {true, {}};
  for (const char* no : {"0", "no", "false", "off"})
    if (word == no) return {false, {}};
  return TResult<bool>::Refused(Quoted(text) + " is neither yes nor no (1 or 0, true or false)");
}
