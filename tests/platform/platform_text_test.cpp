/*
 * Checks how numbers are rounded, how text becomes a number and a number becomes text, and how a
 * message quotes a text. The decimal separator is state that the label and float functions share,
 * so the tests that depend on it set it first and put the old one back at the end. Two tests also
 * change the process's environment or C locale and restore those by hand. Expected results come
 * from tables, from reading a written text back, or from std::to_chars as an independent second
 * writer.
 */
#include <gtest/gtest.h>

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "facsSteer.h"
#include "rounding.h"
#include "text.h"

using platform::DecimalSeparator;
using platform::SetDecimalSeparator;

namespace {

/// Restores the decimal separator a test changes.
class SeparatorGuard {
 public:
  // The initialiser reads the old separator before the body replaces it; the other way round, the
  // destructor would restore the new one.
  explicit SeparatorGuard(char separator) : Saved(DecimalSeparator()) {
    SetDecimalSeparator(separator);
  }
  ~SeparatorGuard() { SetDecimalSeparator(Saved); }

 private:
  char Saved;
};

// Real ties go to the even neighbour: 637.5 gives 638, but 382.5 gives 382 and -2.5 gives -2.
// Values just beside a tie go to the nearest number, so 2.4999 gives 2 and 2.5001 gives 3.
TEST(Round, TiesGoToEven) {
  const struct {
    double In;
    long long Out;
  } cases[] = {{2.5, 2},     {3.5, 4},     {0.5, 0},     {1.5, 2},   {-2.5, -2},   {-3.5, -4},
               {2.4999, 2},  {2.5001, 3},  {67.333, 67}, {50.5, 50}, {57.714, 58}, {637.5, 638},
               {382.5, 382}, {892.5, 892}, {-0.5, 0},    {0.0, 0}};
  for (const auto& c : cases) EXPECT_EQ(platform::Round(c.In), c.Out) << c.In;
}

TEST(WholeNumberText, ReadsOnlyWholeNumbersThatFit) {
  // An empty Value means the text must be refused. The limits are tested from both sides:
  // 2147483647 is read, one more is refused rather than wrapped.
  const struct {
    const char* Text;
    std::optional<int> Value;
  } cases[] = {{"10", 10},
               {" 7 ", 7},
               {"+3", 3},
               {"-4", -4},
               {"0", 0},
               {"abc", {}},
               {"", {}},
               {"  ", {}},
               {"1.5", {}},
               {"1,5", {}},
               {"12a", {}},
               {"- 4", {}},
               {"2147483647", 2147483647},
               {"2147483648", {}},
               {"-2147483648", -2147483647 - 1},
               {"99999999999999999999", {}}};
  for (const auto& c : cases) EXPECT_EQ(platform::TryStrToInt(c.Text), c.Value) << c.Text;
  EXPECT_THROW(platform::StrToInt("x"), platform::EConvertError);
}

// The three labels as the scroll bars write them, with a full stop and with a comma.
struct LabelCase {
  int Position;
  std::string (*Format)(int);
  // The expected text with a full stop; the test derives the comma form from it.
  const char* Dot;
};

TEST(ParameterLabels, ShowTheShortestGeneralFormInTheLocaleSeparator) {
  const LabelCase cases[] = {
      {25, FahrtKostText, "0.05"}, {1, FahrtKostText, "0.002"}, {100, FahrtKostText, "0.2"},
      {7, FahrtKostText, "0.014"}, {100, SkalenText, "1"},      {80, SkalenText, "0.98"},
      {400, SkalenText, "1.3"},    {101, SkalenText, "1.001"},  {100, ProdKostText, "100"},
      {1, ProdKostText, "1"},      {500, ProdKostText, "500"},
  };
  for (char separator : {'.', ','}) {
    SeparatorGuard guard(separator);
    for (const auto& c : cases) {
      // A fresh copy for each separator, as the loop below overwrites its full stops.
      std::string expected = c.Dot;
      for (char& ch : expected)
        if (ch == '.') ch = separator;
      EXPECT_EQ(c.Format(c.Position), expected) << c.Position;
    }
  }
}

TEST(ParameterLabels, EveryPositionReadsBackToTheValueShown) {
  for (char separator : {'.', ','}) {
    SeparatorGuard guard(separator);
    // Goes from text to double and back to text, so a label that lost a digit would show up as a
    // different text.
    const auto roundTrip = [](const std::string& text, long double exact) {
      const double read = platform::StrToFloat(text);
      EXPECT_EQ(platform::FloatToStr(read), text);
      // The bar's formula in long double and the double read from the decimal text need not be the
      // same number, hence a tolerance far below the label's last digit.
      EXPECT_NEAR(static_cast<double>(exact), read, 1e-12) << text;
      EXPECT_EQ(text.find_first_of("eE"), std::string::npos) << text;
    };
    // Position 1 stands for 1 * 2 / 1000 = 0.002 and position 100 for 0.2. The long double divisor
    // keeps this from being an integer division.
    for (int p = 1; p <= 100; ++p) roundTrip(FahrtKostText(p), p * 2 / 1000.0L);
    // Position 80 stands for 0.08 + 0.9 = 0.98 and position 400 for 1.3.
    for (int p = 80; p <= 400; ++p) roundTrip(SkalenText(p), p / 1000.0L + 0.9L);
  }
}

TEST(DecimalText, OnlyTheCurrentSeparatorIsAccepted) {
  {
    // The inner block ends this guard before the next one starts, so the second guard saves the
    // separator the test began with.
    SeparatorGuard guard('.');
    EXPECT_EQ(platform::TryStrToFloat("0.05"), 0.05);
    EXPECT_EQ(platform::TryStrToFloat("0,05"), std::nullopt);
  }
  SeparatorGuard guard(',');
  EXPECT_EQ(platform::TryStrToFloat("0,05"), 0.05);
  EXPECT_EQ(platform::TryStrToFloat("0.05"), std::nullopt);
  for (const char* bad : {"", "abc", "inf", "nan", "0x1p3", "1,2,3", "--1"})
    EXPECT_EQ(platform::TryStrToFloat(bad), std::nullopt) << bad;
  EXPECT_THROW(platform::StrToFloat("x"), platform::EConvertError);
}

TEST(DecimalText, GeneralFormatUsesFifteenDigitsAndExponentsOnlyAtTheExtremes) {
  SeparatorGuard guard('.');
  EXPECT_EQ(platform::FloatToStr(0.1L + 0.2L), "0.3");
  EXPECT_EQ(platform::FloatToStr(1.0L / 3.0L), "0.333333333333333");
  EXPECT_EQ(platform::FloatToStr(123456.0L), "123456");
  // The exponent has a capital E, no plus sign and no leading zeros, unlike the C library's 1e-07.
  EXPECT_EQ(platform::FloatToStr(1e-7L), "1E-7");
  EXPECT_EQ(platform::FloatToStr(1.5e20L), "1.5E20");
}

TEST(DecimalText, SeparatorFollowsTheUserNumericLocale) {
  const char* saved = std::getenv("LC_ALL");
  // Copied because setenv may invalidate the pointer from getenv. Afterwards the pointer only
  // tells whether the variable was set at all, which an empty copy could not.
  const std::string restore = saved ? saved : "";
  const char savedSeparator = DecimalSeparator();

  // LC_ALL takes precedence over LC_NUMERIC and LANG, so the result does not depend on what else
  // the environment sets.
  setenv("LC_ALL", "de_DE.UTF-8", 1);
  EXPECT_EQ(platform::LoadDecimalSeparatorFromLocale(), ',')
      << "the de_DE.UTF-8 locale must be installed (scripts/bootstrap.sh does)";
  EXPECT_EQ(FahrtKostText(25), "0,05");
  EXPECT_EQ(platform::StrToFloat(FahrtKostText(25)), 0.05);

  setenv("LC_ALL", "C", 1);
  EXPECT_EQ(platform::LoadDecimalSeparatorFromLocale(), '.');

  if (saved)
    setenv("LC_ALL", restore.c_str(), 1);
  else
    unsetenv("LC_ALL");
  SetDecimalSeparator(savedSeparator);
}

TEST(DecimalText, TheProcessLocaleDoesNotLeakIntoNumberText) {
  // A GUI toolkit may switch the C library to the user's locale; our text must
  // still use only our own separator.
  SeparatorGuard guard('.');
  // With a null locale this only asks for the current name. The copy is needed because a later
  // setlocale may overwrite the returned string.
  const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
  // If the locale is not installed, the test ends here; a failed setlocale changes nothing, so
  // nothing needs restoring.
  ASSERT_NE(std::setlocale(LC_NUMERIC, "de_DE.UTF-8"), nullptr);
  EXPECT_EQ(FahrtKostText(25), "0.05");
  EXPECT_EQ(platform::StrToFloat("0.05"), 0.05);
  std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(DotDecimal, ShortestTextReadsBackToTheSameDouble) {
  for (double v : {0.05, 100.0, 81.2252396356235, 1.0 / 3.0, 63.0346, 1e-300, 123456789.125}) {
    const std::string text = platform::ShortestDotDecimal(v);
    EXPECT_EQ(platform::TryParseDotDecimal(text), v) << text;
  }
  EXPECT_EQ(platform::TryParseDotDecimal("0,5"), std::nullopt);
}

}  // namespace

namespace {

// Numbers are written by {fmt} in every build; natively they must read as the
// C++ library's own shortest and %.15g forms always did, so that no table or
// label changes: a spread of doubles over their whole range, and the values
// tables hold.
TEST(DotDecimal, TextIsTheLibrarysShortestAndFifteenDigitForms) {
  // std::to_chars writes a full stop in any locale, so FloatToStr must use one too for the texts
  // to match.
  const SeparatorGuard dot('.');
  std::mt19937_64 random(7);
  // Without format arguments to_chars gives the shortest text that reads back exactly. It writes
  // no terminating zero, so the string is built from the range up to written.ptr.
  const auto library = [](auto value, auto... format) {
    char buffer[128];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value, format...);
    return std::string(buffer, written.ptr);
  };
  std::vector<double> values = {0.0,
                                -0.0,
                                1.0,
                                100.0,
                                0.1 + 0.2,
                                1e21,
                                1e22,
                                1e-7,
                                1e-4,
                                123456789012345680000.0,
                                9007199254740993.0,
                                5e-324,
                                1.7976931348623157e308};
  for (int i = 0; i < 200000; ++i) {
    std::uint64_t bits = random();
    double any;
    std::memcpy(&any, &bits, sizeof any);
    // Random bits reach every exponent, including the one reserved for infinities and NaNs, which
    // are dropped here.
    if (std::isfinite(any)) values.push_back(any);
    values.push_back(static_cast<double>(random() % 100000000) /
                     static_cast<double>(1 + random() % 1000));
    // An integer below 2^53 fits a double exactly, and ldexp scales it by 2^-60 to 2^59 without
    // rounding.
    values.push_back(std::ldexp(static_cast<double>(random() % (1ull << 53)),
                                static_cast<int>(random() % 120) - 60));
  }
  for (const double value : values) {
    ASSERT_EQ(platform::ShortestDotDecimal(value), library(value)) << value;
    // Dividing by 3 mostly gives endless digits, so the fifteen-digit rounding really has work to
    // do.
    const long double label = static_cast<long double>(value) / 3;
    std::string general = library(label, std::chars_format::general, 15);
    // Brings the library's exponent into the form FloatToStr uses: atoi drops the plus sign and
    // leading zeros, so 1e-07 becomes 1E-7 and 1.5e+20 becomes 1.5E20.
    if (const auto e = general.find('e'); e != std::string::npos)
      general = general.substr(0, e) + "E" + std::to_string(std::atoi(general.c_str() + e + 1));
    ASSERT_EQ(platform::FloatToStr(label), general) << value;
  }
}

// What a message shows of a text: everything that would hide itself or
// change the text around it is written as an escape, and the message is
// always UTF-8.
TEST(Quoted, ShowsEveryCharacterThatWouldHideItselfAsAnEscape) {
  // Some literals are split because a hex escape takes in every hex digit that follows: joined,
  // \x9b and the 2 after it would be read as one escape.
  const std::pair<std::string, std::string> cases[] = {
      {"plain", "\"plain\""},
      {"caf\xc3\xa9", "\"caf\xc3\xa9\""},            // UTF-8 as it is
      {"caf\xe9", "\"caf\\xe9\""},                   // Latin-1: not UTF-8
      {"a\r\n\t\x1b[2J", "\"a\\r\\n\\t\\x1b[2J\""},  // C0 controls
      {"\x7f", "\"\\x7f\""},
      {"\xc2\x9b"
       "2J",
       "\"\\u009b2J\""},  // a C1 control: a terminal's escape
      {"abc\xe2\x80\xae"
       "def",
       "\"abc\\u202edef\""},                                 // right-to-left override
      {"\xe2\x81\xa6x\xe2\x81\xa9", "\"\\u2066x\\u2069\""},  // direction isolates
      {"a\xe2\x80\x8b"
       "b\xef\xbb\xbf",
       "\"a\\u200bb\\ufeff\""},                          // zero-width
      {"\xc0\xaf", "\"\\xc0\\xaf\""},                    // an overlong '/'
      {"\xed\xa0\x80", "\"\\xed\\xa0\\x80\""},           // a surrogate
      {"\xf4\x90\x80\x80", "\"\\xf4\\x90\\x80\\x80\""},  // past U+10FFFF
      {"\xe2\x80", "\"\\xe2\\x80\""},                    // cut short
      {"\xf0\x9f\x98\x80", "\"\xf0\x9f\x98\x80\""},      // beyond the first plane
  };
  for (const auto& [text, shown] : cases) EXPECT_EQ(platform::Quoted(text), shown) << shown;

  // A long text is cut between characters, after kMostQuoted bytes.
  std::string wide;
  // Each character takes two bytes, so the text has 300 bytes and a cut after 200 keeps 100 whole
  // characters.
  for (int i = 0; i < 150; ++i) wide += "\xc3\xa9";
  const std::string cut = platform::Quoted(wide);
  // Starts at 1 to skip the opening quotation mark.
  EXPECT_EQ(cut.substr(1, 200), wide.substr(0, 200));
  EXPECT_TRUE(cut.ends_with("\xe2\x80\xa6\" (300 bytes in all)")) << cut;
}

}  // namespace
