#pragma once

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace platform {

/// A text that does not hold the number it should.
class EConvertError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// The decimal separator used to write and read non-whole numbers. It starts as
/// the separator of the user's numeric locale (LC_ALL / LC_NUMERIC / LANG).
char DecimalSeparator();
/// Sets the separator explicitly (tests, and programs that want a fixed one).
void SetDecimalSeparator(char separator);
/// Reads the separator again from the user's numeric locale in the environment
/// and returns it; a full stop when the locale cannot be loaded.
char LoadDecimalSeparatorFromLocale();

/// Whole number in plain decimal.
std::string IntToStr(long long value);
/// Reads a 32-bit whole number in plain decimal: optional blanks around, an
/// optional sign, at least one digit. Nothing when the text holds anything else
/// or the number does not fit.
std::optional<int> TryStrToInt(std::string_view text);
/// As TryStrToInt, but throws EConvertError naming the text.
int StrToInt(std::string_view text);

/// General format: shortest form with up to 15 significant digits, no trailing
/// zeros, the current decimal separator; an exponent only for very large or very
/// small magnitudes (e.g. "1E-7", "1.5E20").
std::string FloatToStr(long double value);
/// Reads a number written with the current decimal separator (a full stop is
/// not accepted where the separator is a comma, and vice versa).
std::optional<double> TryStrToFloat(std::string_view text);
/// As TryStrToFloat, but throws EConvertError naming the text.
double StrToFloat(std::string_view text);

/// Reads a number with a full stop as decimal separator whatever the locale
/// (command lines and data files). Nothing unless the whole text is a number.
std::optional<double> TryParseDotDecimal(std::string_view text);
/// A number written in decimal with a full stop, as its text says it, before
/// any rounding: its value is 0.Digits × 10^Exponent.
struct TDecimalText {
  bool Negative = false;
  /// The significant digits, without leading or trailing zeros; empty for 0.
  std::string Digits;
  /// Where the decimal point goes: 0.Digits × 10^Exponent (kept within ±10^6).
  long long Exponent = 0;
  /// True when the value is a whole number.
  bool Whole() const { return static_cast<long long>(Digits.size()) <= Exponent || Digits.empty(); }
};
/// Reads the text of a plain decimal number (blanks around, an optional sign,
/// digits with at most one full stop, an optional exponent), whatever its
/// magnitude; nothing for any other text.
std::optional<TDecimalText> ReadDecimalText(std::string_view text);

/// Shortest text that reads back to the same double, full stop as separator.
std::string ShortestDotDecimal(double value);

/// The most bytes of a text that Quoted shows.
constexpr std::size_t kMostQuoted = 200;

/// The text in double quotes, as messages show what was typed: control
/// characters written as escapes ("\r", "\x00"), and so are C1 controls,
/// the marks and overrides of text direction and zero-width characters
/// ("\u202e"), and bytes that are not UTF-8 ("\xe9"), so that nothing unseen
/// hides in a message and every message is UTF-8; a long text is cut after
/// kMostQuoted bytes, between characters, with its length.
std::string Quoted(std::string_view text);

}  // namespace platform
