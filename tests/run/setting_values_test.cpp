#include "setting_values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "text.h"

namespace {

// A reader's outcome for one text: the value as a number, or a part of the
// message that refuses it.
struct ReadCase {
  const char* Text;
  std::optional<double> Value;  // nothing: refused
  const char* Says = "";        // the message holds this (a note, or the reason)
};

using Reader = std::function<TResult<double>(std::string_view)>;

// Widening to double loses nothing for the whole numbers here: 4294967295 and 2147483647 are far
// below 2^53, so Check can compare them exactly.
template <typename T>
Reader AsNumber(TResult<T> (*read)(std::string_view)) {
  return [read](std::string_view text) {
    const TResult<T> r = read(text);
    // The message is carried over with a value too, since an accepted text may come with a note.
    return TResult<double>{
        r.Value ? std::optional<double>(static_cast<double>(*r.Value)) : std::nullopt, r.Message};
  };
}

Reader SetupReader(TSetupField field) {
  return [field](std::string_view text) {
    const TResult<TSetupValue> r = ReadSetupValue(field, text);
    if (r.Value) {
      // The text the setup's edit field is given reads as the stored value.
      EXPECT_EQ(platform::TryStrToInt(r.Value->Text).value_or(-1) % 65536, r.Value->Stored)
          << r.Value->Text;
    }
    return TResult<double>{r.Value ? std::optional<double>(r.Value->Stored) : std::nullopt,
                           r.Message};
  };
}

void Check(const char* setting, const Reader& read, std::initializer_list<ReadCase> cases) {
  for (const ReadCase& c : cases) {
    const TResult<double> r = read(c.Text);
    EXPECT_EQ(r.Value, c.Value) << setting << " \"" << c.Text << "\": " << r.Message;
    EXPECT_NE(r.Message.find(c.Says), std::string::npos)
        << setting << " \"" << c.Text << "\": " << r.Message;
  }
}

TEST(SettingValues, EachSettingTakesItsValuesAndRefusesOthersWithOneMessage) {
  // The locale's separator plays no part: values are read with a full stop.
  const char saved = platform::DecimalSeparator();
  platform::SetDecimalSeparator(',');
  Check("markets", SetupReader(TSetupField::MarketCount),
        {{" 10 ", 10},
         {"70000", 4464, "number of markets: 70000 is above 65535 and is taken as 4464."},
         {"0", {}, "number of markets: must be at least 1"},
         // Whole numbers as tables write them.
         {"3.0", 3},
         {" 20. ", 20},
         {"70000.00", 4464, "number of markets: 70000 is above 65535"},
         {"3.5", {}, "number of markets: \"3.5\" is not a whole number."},
         {"3.0.0", {}, "number of markets: \"3.0.0\" is not a whole number."},
         {"1e1", 10},
         {"2.0E+1", 20},
         {"1.5e0", {}, "number of markets: \"1.5e0\" is not a whole number."},
         {".", {}, "number of markets: \".\" is not a whole number."},
         {"+-5", {}, "\"+-5\" has two signs"}});
  Check("cell size", SetupReader(TSetupField::CellSize),
        {{"6", 6}, {"65542", 6, "cell size: 65542"}, {"-1", {}, "cell size: -1 is negative."}});
  Check("seed", AsNumber(ReadSeed),
        {{"0", 0},
         {" 4294967295 ", 4294967295.0},
         {"+1", 1},
         {"1e3", 1000},
         {"4294967296", {}, "\"4294967296\" is outside 0 to 4294967295"},
         {"-1", {}, "\"-1\" is outside 0 to 4294967295"},
         {"1.5", {}, "\"1.5\" is not a whole number"},
         {"1e+05", 100000},
         {"", {}, "\"\" is not a whole number"},
         {"1 2", {}, "\"1 2\" is not a whole number"},
         {"1,0", {}, "\"1,0\" is not a whole number"}});
  Check("width", AsNumber(ReadAreaSide),
        {{"404", 404},
         {"404.0", 404},
         {"0", {}, "\"0\" is outside 1 to 8192"},
         {"0.5", {}, "\"0.5\" is not a whole number"},
         {"8193", {}, "\"8193\" is outside"},
         {"1e3", 1000},
         {"1e4", {}, "\"1e4\" is outside 1 to 8192"}});
  // Parameters are what their labels hold: 15 significant digits.
  Check("scale", AsNumber(ReadScale),
        {{"1.1", 1.1},
         {"1.00000000000000022", 1.0},
         {"0.30000000000000004", 0.3},
         {"nan", {}, "\"nan\" is not a number"},
         {"1e400", {}, "\"1e400\" is out of range"},
         {"-+1", {}, "\"-+1\" has two signs"}});
  Check("travel rate", AsNumber(ReadTravelRate),
        {{"0", 0}, {"0.05", 0.05}, {"-0.01", {}, "\"-0.01\" is negative; costs are 0 or more"}});
  Check("product cost", AsNumber(ReadProdCost),
        {{"100", 100},
         {"0", 0},
         {"2147483647", 2147483647.0},
         {"2147483648", {}, "\"2147483648\" is outside 0 to 2147483647"},
         {"1e10", {}, "\"1e10\" is outside 0 to 2147483647"},
         {"99.5", {}, "\"99.5\" is not a whole number"},
         {"-5", {}, "\"-5\" is negative; costs are 0 or more"},
         {"-1e10", {}, "\"-1e10\" is negative; costs are 0 or more"}});
  platform::SetDecimalSeparator(saved);
}

// Texts at the edges of what a double holds, as users type them, through the
// readers of real and whole settings: each is its value, or refused with a
// message that names the text as typed and says why.
TEST(SettingValues, NumbersAtTheEdgesOfADoubleAreTakenOrRefusedForWhatTheyAre) {
  const char* kTooLarge = "is out of range: numbers go from -1.7976931348623157e+308 to";
  const char* kNotKept =
      "is out of a parameter's range: it keeps 15 significant digits, from "
      "-1.79769313486231e+308 to 1.79769313486231e+308";
  Check("scale", AsNumber(ReadScale),
        {{"1.7976931348623157e308", {}, kNotKept},
         {"-1.7976931348623157e308", {}, kNotKept},
         {"1.79769313486231e308", 1.79769313486231e308},
         {"1.8e308", {}, kTooLarge},
         {" -1e400 ", {}, kTooLarge},
         {"1e-400", {}, "\"1e-400\" is too close to 0 to tell from it: write 0, or at least"},
         {"4.9406564584124654e-324", 4.9406564584124654e-324},
         {"-0", 0.0},
         {"0x10", {}, "\"0x10\" is not a number"},
         {"inf", {}, "\"inf\" is not a number"},
         {"1e", {}, "\"1e\" is not a number"},
         {" \t", {}, "\" \\t\" is not a number"},
         {"\t1.5 ", 1.5}});
  Check("travel rate", AsNumber(ReadTravelRate),
        {{"-0", 0.0}, {"1.7976931348623157e308", {}, kNotKept}, {"1e400", {}, kTooLarge}});
  Check("product cost", AsNumber(ReadProdCost),
        {{"-0", 0.0},
         {"1.7976931348623157e308", {}, "\"1.7976931348623157e308\" is outside 0 to 2147483647"},
         {"1e400", {}, "\"1e400\" is outside 0 to 2147483647"},
         {"-1e400", {}, "\"-1e400\" is negative"},
         {"1e-400", {}, "\"1e-400\" is not a whole number"},
         {"1e5", 100000},
         {"nan", {}, "\"nan\" is not a whole number"}});
  Check("seed", AsNumber(ReadSeed),
        {{"-0", 0}, {"4.294967295e9", 4294967295.0}, {"1e400", {}, "\"1e400\" is outside 0 to"}});
  // No reader gives a negative zero: it would be written "-0" in every table.
  for (const auto read : {ReadScale, ReadTravelRate}) {
    const auto zero = read("-0");
    ASSERT_TRUE(zero.Value);
    EXPECT_FALSE(std::signbit(*zero.Value));
  }
}

}  // namespace
