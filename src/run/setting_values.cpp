#include "setting_values.h"

#include <cctype>
#include <climits>
#include <cmath>
#include <limits>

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

// A cost: a whole number from 0 to `max`; a negative one is named as such.
TResult<long long> ReadCost(std::string_view text, long long max) {
  const auto number = platform::ReadDecimalText(text);
  if (number && number->Negative && !number->Digits.empty())
    return Refused<long long>(Typed(text) + kNegativeCost);
  return ReadWholeNumber(text, 0, max);
}

// A parameter as its label holds it, which is what the run uses.
TResult<double> ReadLabelled(std::string_view text, bool cost = false) {
  TResult<double> read = ReadNumber(text);
  if (!read.Value) return read;
  if (cost && *read.Value < 0) return Refused<double>(Typed(text) + kNegativeCost);
  const std::optional<double> labelled = LabelledValue(*read.Value);
  // The largest double rounds up to 15 digits that no double reaches.
  if (!labelled)
    return Refused<double>(Typed(text) +
                           " is out of a parameter's range: it keeps 15 significant digits, "
                           "from " +
                           platform::ShortestDotDecimal(-kLargestLabelled) + " to " +
                           platform::ShortestDotDecimal(kLargestLabelled));
  return {*labelled, {}};
}

}  // namespace

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

std::string WholeDigits(std::string_view text) {
  // Plain digits stay as typed, blanks and all, as an edit field holds them.
  if (text.find_first_of(".eE") == std::string_view::npos) return std::string(text);
  const auto number = platform::ReadDecimalText(text);
  const auto digits = number ? static_cast<long long>(number->Digits.size()) : 0;
  // More digits than any whole setting takes are left as typed, to be refused.
  if (!number || !number->Whole() || number->Exponent > kMostWholeDigits) return std::string(text);
  if (number->Digits.empty()) return "0";
  return (number->Negative ? "-" : "") + number->Digits +
         std::string(static_cast<std::size_t>(number->Exponent - digits), '0');
}

TResult<long long> ReadWholeNumber(std::string_view text, long long min, long long max) {
  if (TOutcome signs = CheckSigns(text); !signs)
    return Refused<long long>(std::move(signs.Message));
  const auto number = platform::ReadDecimalText(text);
  if (!number || !number->Whole())
    return Refused<long long>(Quoted(text) + " is not a whole number");
  // 18 digits fit; a whole setting takes far fewer.
  long long value = 0;
  if (number->Exponent <= 18) {
    for (const char digit : number->Digits) value = value * 10 + (digit - '0');
    for (auto k = static_cast<long long>(number->Digits.size()); k < number->Exponent; ++k)
      value *= 10;
    if (number->Negative) value = -value;
  }
  if (number->Exponent > 18 || value < min || value > max)
    return Refused<long long>(Typed(text) + " is outside " + platform::IntToStr(min) + " to " +
                              platform::IntToStr(max));
  return {value, {}};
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
  if (const auto value = platform::TryParseDotDecimal(text))
    return {*value == 0 ? 0.0 : *value, {}};  // "-0" is 0
  // A number, but none a double holds.
  if (const auto number = platform::ReadDecimalText(text))
    return Refused<double>(
        Typed(text) +
        (number->Exponent > 0
             ? " is out of range: numbers go from " +
                   platform::ShortestDotDecimal(-std::numeric_limits<double>::max()) + " to " +
                   platform::ShortestDotDecimal(std::numeric_limits<double>::max())
             : " is too close to 0 to tell from it: write 0, or at least " +
                   platform::ShortestDotDecimal(std::numeric_limits<double>::denorm_min())));
  return Refused<double>(Quoted(text) + " is not a number (use a full stop as decimal separator)");
}

TResult<TSetupValue> ReadSetupValue(TSetupField field, std::string_view typed) {
  if (TOutcome signs = CheckSigns(typed); !signs)
    return Refused<TSetupValue>(std::move(signs.Message));
  // The setup reads the digits, as its edit field would hold them.
  const std::string text = WholeDigits(typed);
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
  const TResult<long long> read = ReadWholeNumber(text, 1, kMaxAreaSide);
  if (!read.Value) return Refused<int>(read.Message);
  return {static_cast<int>(*read.Value), {}};
}

TResult<double> ReadScale(std::string_view text) { return ReadLabelled(text); }

TResult<double> ReadTravelRate(std::string_view text) { return ReadLabelled(text, true); }

TResult<int> ReadProdCost(std::string_view text) {
  const TResult<long long> read = ReadCost(text, INT_MAX);
  if (!read.Value) return Refused<int>(read.Message);
  return {static_cast<int>(*read.Value), {}};
}

std::optional<double> LabelledValue(double value) {
  return platform::TryStrToFloat(platform::FloatToStr(value));
}

TResult<bool> ReadSwitch(std::string_view text) {
  std::string word(TrimBlanks(text));
  for (char& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const char* yes : {"", "1", "yes", "true", "on"})
    if (word == yes) return {true, {}};
  for (const char* no : {"0", "no", "false", "off"})
    if (word == no) return {false, {}};
  return TResult<bool>::Refused(Quoted(text) + " is neither yes nor no (1 or 0, true or false)");
}
