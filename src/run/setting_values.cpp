#include "setting_values.h"

#include <climits>
#include <cmath>

#include "text.h"

namespace {

template <typename T>
TResult<T> Refused(std::string message) {
  return TResult<T>::Refused(std::move(message));
}

// A number that must be whole and lie from `min` to `max`.
TResult<long long> ReadWholeNumber(std::string_view text, long long min, long long max) {
  const TResult<double> number = ReadNumber(text);
  if (!number.Value) return Refused<long long>(number.Message);
  const double value = *number.Value;
  if (value != std::trunc(value))
    return Refused<long long>(platform::ShortestDotDecimal(value) + " is not a whole number");
  if (value < static_cast<double>(min) || value > static_cast<double>(max))
    return Refused<long long>(platform::ShortestDotDecimal(value) + " is outside " +
                              platform::IntToStr(min) + " to " + platform::IntToStr(max));
  return {static_cast<long long>(value), {}};
}

// Travel and product costs below 0 mean nothing in the model (and would make
// the choice step scan every market for every cell).
template <typename T>
TResult<T> RefuseNegative(TResult<T> read) {
  if (read.Value && *read.Value < 0)
    return Refused<T>(platform::ShortestDotDecimal(static_cast<double>(*read.Value)) +
                      " is negative; costs are 0 or more");
  return read;
}

// A parameter as its label holds it, which is what the run uses.
TResult<double> ReadLabelled(std::string_view text) {
  TResult<double> read = ReadNumber(text);
  if (read.Value) read.Value = LabelledValue(*read.Value);
  return read;
}

}  // namespace

std::string Quoted(std::string_view text) {
  std::string quoted(1, '"');
  std::size_t shown = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (shown >= kMostQuoted) {
      // Cut between characters, and say how much is left out.
      while (i > 0 && i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) {
        quoted.pop_back();
        --i;
      }
      quoted += "\u2026\" (" + std::to_string(text.size()) + " bytes in all)";
      return quoted;
    }
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte == '\n') {
      quoted += "\\n";
    } else if (byte == '\r') {
      quoted += "\\r";
    } else if (byte == '\t') {
      quoted += "\\t";
    } else if (byte < 0x20 || byte == 0x7F) {
      static constexpr char kHex[] = "0123456789abcdef";
      quoted += "\\x";
      quoted += kHex[byte >> 4];
      quoted += kHex[byte & 0xF];
    } else {
      quoted += text[i];
    }
    ++shown;
  }
  quoted += '"';
  return quoted;
}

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

std::optional<std::string> DoubledSign(std::string_view text) {
  std::string_view digits = TrimBlanks(text);
  const auto sign = [&digits] {
    return !digits.empty() && (digits.front() == '+' || digits.front() == '-');
  };
  if (!sign()) return std::nullopt;
  digits.remove_prefix(1);
  if (!sign()) return std::nullopt;
  return Quoted(text) + " has two signs";
}

TResult<double> ReadNumber(std::string_view text) {
  if (auto doubled = DoubledSign(text)) return Refused<double>(std::move(*doubled));
  const auto value = platform::TryParseDotDecimal(text);
  if (!value)
    return Refused<double>(Quoted(text) +
                           " is not a number (use a full stop as decimal separator)");
  return {value, {}};
}

TResult<TSetupValue> ReadSetupValue(TSetupField field, std::string_view text) {
  if (auto doubled = DoubledSign(text)) return Refused<TSetupValue>(std::move(*doubled));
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
  const auto value = platform::TryStrToInt(text);
  if (!value) return Refused<int>(NoWholeNumber(text, 1, kMaxAreaSide));
  if (*value < 1 || *value > kMaxAreaSide)
    return Refused<int>(platform::IntToStr(*value) + " is outside 1 to " +
                        platform::IntToStr(kMaxAreaSide));
  return {*value, {}};
}

TResult<double> ReadScale(std::string_view text) { return ReadLabelled(text); }

TResult<double> ReadTravelRate(std::string_view text) { return RefuseNegative(ReadLabelled(text)); }

TResult<int> ReadProdCost(std::string_view text) {
  // Negative first, so that the range a message names is the one that holds.
  constexpr long long kExact = 1LL << 53;  // whole numbers a double holds exactly
  const TResult<long long> read = RefuseNegative(ReadWholeNumber(text, -kExact, kExact));
  if (!read.Value) return Refused<int>(read.Message);
  if (*read.Value > INT_MAX)
    return Refused<int>(platform::ShortestDotDecimal(static_cast<double>(*read.Value)) +
                        " is outside 0 to " + platform::IntToStr(INT_MAX));
  return {static_cast<int>(*read.Value), {}};
}

double LabelledValue(double value) { return platform::StrToFloat(platform::FloatToStr(value)); }
