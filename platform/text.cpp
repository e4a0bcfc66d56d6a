#include "text.h"

#include <fast_float/fast_float.h>
#include <fmt/format.h>
#include <langinfo.h>
#include <locale.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <utility>

namespace platform {
namespace {

// The radix character of the user's numeric locale, without touching the
// process-wide C locale (other code may rely on "C" for its own parsing).
char ReadLocaleSeparator() {
  char separator = '.';
  if (locale_t loc = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(0))) {
    const char* radix = nl_langinfo_l(RADIXCHAR, loc);
    if (radix && radix[0] != '\0' && radix[1] == '\0') separator = radix[0];
    freelocale(loc);
  }
  return separator;
}

std::atomic<char>& SeparatorStore() {
  static std::atomic<char> separator{ReadLocaleSeparator()};
  return separator;
}

std::string_view Trim(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// Parses a whole decimal number (sign, digits, optional fraction with '.',
// optional exponent) into a double, requiring the whole text to be used.
std::optional<double> ParseDot(std::string_view text) {
  text = Trim(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty() || text.front() == '+') return std::nullopt;
  // from_chars would also take "inf", "nan" and hex; only plain decimals are numbers here.
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == 'e' || c == 'E' || c == '+'))
      return std::nullopt;
  }
  double value = 0;
  const char* first = text.data();
  const char* last = text.data() + text.size();
  const auto [ptr, ec] =
      fast_float::from_chars(first, last, value, fast_float::chars_format::general);
  if (ec != std::errc() || ptr != last || !std::isfinite(value)) return std::nullopt;
  // A number too small for a double is refused, not taken as 0.
  if (value == 0) {
    const std::string_view mantissa = text.substr(0, text.find_first_of("eE"));
    if (mantissa.find_first_of("123456789") != std::string_view::npos) return std::nullopt;
  }
  return value;
}

}  // namespace

char DecimalSeparator() { return SeparatorStore().load(std::memory_order_relaxed); }

void SetDecimalSeparator(char separator) {
  SeparatorStore().store(separator, std::memory_order_relaxed);
}

char LoadDecimalSeparatorFromLocale() {
  const char separator = ReadLocaleSeparator();
  SetDecimalSeparator(separator);
  return separator;
}

std::string IntToStr(long long value) { return std::to_string(value); }

std::optional<int> TryStrToInt(std::string_view text) {
  text = Trim(text);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  long long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    if (value > 2147483648LL) return std::nullopt;
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<int>::max() || value < std::numeric_limits<int>::min())
    return std::nullopt;
  return static_cast<int>(value);
}

int StrToInt(std::string_view text) {
  if (auto value = TryStrToInt(text)) return *value;
  throw EConvertError("'" + std::string(text) + "' is not a valid whole number");
}

std::string FloatToStr(long double value) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
  // The C library's %.15Lg without its locale: the separator is ours.
  std::string text = fmt::format("{:.15g}", value);
  // Exponent as "E-7" / "E20": no plus sign, no leading zeros.
  if (auto e = text.find('e'); e != std::string::npos) {
    std::string mantissa = text.substr(0, e);
    int exponent = std::atoi(text.c_str() + e + 1);
    text = mantissa + "E" + std::to_string(exponent);
  }
  if (auto dot = text.find('.'); dot != std::string::npos) text[dot] = DecimalSeparator();
  return text;
}

std::optional<double> TryStrToFloat(std::string_view text) {
  const char separator = DecimalSeparator();
  std::string normal(text);
  for (char& c : normal) {
    if (c == separator) {
      c = '.';
    } else if (c == '.' || c == ',') {
      return std::nullopt;  // a separator that is not the current one
    }
  }
  return ParseDot(normal);
}

double StrToFloat(std::string_view text) {
  if (auto value = TryStrToFloat(text)) return *value;
  throw EConvertError("'" + std::string(text) + "' is not a valid number");
}

std::optional<double> TryParseDotDecimal(std::string_view text) {
  if (text.find(',') != std::string_view::npos) return std::nullopt;
  return ParseDot(text);
}

std::optional<TDecimalText> ReadDecimalText(std::string_view text) {
  text = Trim(text);
  TDecimalText number;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    number.Negative = text.front() == '-';
    text.remove_prefix(1);
  }
  std::string digits;
  long long before = -1;  // digits before the point; -1: no point yet
  std::size_t i = 0;
  for (; i < text.size() && ((text[i] >= '0' && text[i] <= '9') || text[i] == '.'); ++i) {
    if (text[i] != '.') {
      digits += text[i];
    } else if (before >= 0) {
      return std::nullopt;  // a second point
    } else {
      before = static_cast<long long>(digits.size());
    }
  }
  if (digits.empty()) return std::nullopt;
  if (before < 0) before = static_cast<long long>(digits.size());
  long long exponent = 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    bool down = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) down = text[i++] == '-';
    const std::size_t first = i;
    // Far past any double's range either way: beyond it the value is what it is.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
      exponent = std::min(exponent * 10 + (text[i] - '0'), 1'000'000LL);
    if (i == first) return std::nullopt;
    if (down) exponent = -exponent;
  }
  if (i != text.size()) return std::nullopt;
  const std::size_t lead = digits.find_first_not_of('0');
  if (lead == std::string::npos) return number;  // zero, however written
  digits.erase(0, lead);
  digits.erase(digits.find_last_not_of('0') + 1);
  number.Digits = std::move(digits);
  number.Exponent = before - static_cast<long long>(lead) + exponent;
  return number;
}

std::string ShortestDotDecimal(double value) {
  if (std::isnan(value)) return std::signbit(value) ? "-nan" : "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  // The shortest digits that read back to the value, from {fmt}, laid out
  // plainly or with an exponent, whichever is shorter (plainly on a tie), as
  // std::to_chars lays them out: the text is the same in every build.
  const std::string any = fmt::format("{}", value);
  std::string_view text = any;
  const bool negative = text.front() == '-';
  if (negative) text.remove_prefix(1);
  int exponent = 0;
  if (const auto e = text.find('e'); e != std::string_view::npos) {
    exponent = std::atoi(std::string(text.substr(e + 1)).c_str());
    text = text.substr(0, e);
  }
  std::string digits;
  int point = static_cast<int>(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '.') {
      point = static_cast<int>(i);
    } else {
      digits += text[i];
    }
  }
  const std::size_t lead = digits.find_first_not_of('0');
  if (lead == std::string::npos) return negative ? "-0" : "0";
  point -= static_cast<int>(lead);
  digits.erase(0, lead);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  const int first = point - 1 + exponent;  // the power of ten of the first digit
  const int count = static_cast<int>(digits.size());
  std::string scientific =
      fmt::format("{}{}{}e{}{:02d}", digits.front(), count > 1 ? "." : "",
                  std::string_view(digits).substr(1), first < 0 ? '-' : '+', std::abs(first));
  std::string plain;
  if (first >= count - 1) {
    plain = fmt::format("{:.0f}", std::fabs(value));  // a whole number, every digit exact
  } else if (first >= 0) {
    const auto whole = static_cast<std::size_t>(first) + 1;
    plain = fmt::format("{}.{}", std::string_view(digits).substr(0, whole),
                        std::string_view(digits).substr(whole));
  } else {
    plain = fmt::format("0.{:0>{}}{}", "", -first - 1, digits);
  }
  const std::string& shorter = plain.size() <= scientific.size() ? plain : scientific;
  return fmt::format("{}{}", negative ? "-" : "", shorter);
}

namespace {

// The code point of the UTF-8 sequence at the start of `text` and its length
// in bytes; length 0 when the bytes are no well-formed sequence (a stray
// continuation, an overlong form, a surrogate, past U+10FFFF, cut short).
std::pair<char32_t, std::size_t> NextCodePoint(std::string_view text) {
  const auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return {lead, 1};
  const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
  if (length == 0 || lead > 0xF4 || text.size() < length) return {0, 0};
  char32_t point = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return {0, 0};
    point = (point << 6) | (byte(i) & 0x3F);
  }
  constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  if (point < kLeast[length] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF))
    return {0, 0};
  return {point, length};
}

// Characters that change how a terminal or an editor shows the text around
// them without being seen: C1 controls (U+009B starts a terminal's escape),
// the marks and overrides of text direction (U+202E turns what follows
// around), zero-width characters and the line and paragraph separators.
bool HidesItself(char32_t point) {
  return (point >= 0x80 && point <= 0x9F) || point == 0x061C ||
         (point >= 0x200B && point <= 0x200F) || (point >= 0x2028 && point <= 0x202E) ||
         (point >= 0x2060 && point <= 0x2069) || point == 0xFEFF;
}

}  // namespace

std::string Quoted(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string quoted(1, '"');
  std::size_t shown = 0;
  for (std::size_t i = 0; i < text.size();) {
    if (shown >= kMostQuoted) {
      // Cut between characters, and say how much is left out.
      quoted += "\u2026\" (" + std::to_string(text.size()) + " bytes in all)";
      return quoted;
    }
    const auto [point, length] = NextCodePoint(text.substr(i));
    if (length == 0) {
      // A byte that is no part of a character: shown by its value.
      const auto byte = static_cast<unsigned char>(text[i]);
      quoted += "\\x";
      quoted += kHex[byte >> 4];
      quoted += kHex[byte & 0xF];
    } else if (point == '\n') {
      quoted += "\\n";
    } else if (point == '\r') {
      quoted += "\\r";
    } else if (point == '\t') {
      quoted += "\\t";
    } else if (point < 0x20 || point == 0x7F) {
      quoted += "\\x";
      quoted += kHex[point >> 4];
      quoted += kHex[point & 0xF];
    } else if (HidesItself(point)) {
      quoted += "\\u";
      for (int shift = 12; shift >= 0; shift -= 4) quoted += kHex[(point >> shift) & 0xF];
    } else {
      quoted += text.substr(i, length);
    }
    const std::size_t used = length == 0 ? 1 : length;
    i += used;
    shown += used;
  }
  quoted += '"';
  return quoted;
}

}  // namespace platform
