/*
 * Parses window command lines with ParseWindowArgs, hands accepted values to a TMovePlate through
 * ApplyStartOptions, and reads them back from the form's world, captions, timer and scroll bars.
 * Options go in before FormCreate, so that the first setup already uses them. A refused command
 * line leaves Value empty and Message starting with the option at fault.
 */
#include "start_options.h"

#include <gtest/gtest.h>

#include "facsSteer.h"
#include "text.h"

namespace {

// The decimal separator outlives a test, so it is saved and put back. With the comma set, "0.98"
// on the command line must still parse, while the same number shows as "0,98" in a caption.
class WindowOptions : public testing::Test {
 protected:
  void SetUp() override {
    Saved = platform::DecimalSeparator();
    platform::SetDecimalSeparator(',');  // the command line reads full stops whatever the locale
  }
  void TearDown() override { platform::SetDecimalSeparator(Saved); }
  char Saved = '.';
};

TEST_F(WindowOptions, TheFirstSetupTakesTheValuesGiven) {
  // Both spellings, "--name value" and "--name=value", are mixed here on purpose. 4294967295 is
  // the largest value of an unsigned 32-bit number.
  const TStartArgs args =
      ParseWindowArgs({"--markets", "70000", "--cell-size=3", "--seed", "4294967295", "--scale",
                       "0.98", "--travel-rate", "0.2", "--prod-cost", "7", "--stopped", "--plots"});
  ASSERT_TRUE(args.Value) << args.Message;
  TMovePlate plate;
  ApplyStartOptions(plate, *args.Value);
  plate.FormCreate();
  // 70000 is taken, not refused: it wraps at 65536, and 70000 - 65536 = 4464. The message must
  // mention the number really used.
  EXPECT_EQ(plate.World().Def().MarketCount, 4464);  // as the field reads it, with its note
  EXPECT_NE(plate.LastMessage().find("4464"), std::string::npos);
  EXPECT_EQ(plate.World().Def().CellSize, 3);
  EXPECT_EQ(plate.World().Def().Seed, 4294967295u);
  EXPECT_EQ(plate.Lbl_Skalen.Caption(), "0,98");
  EXPECT_EQ(plate.Lbl_FahrtKost.Caption(), "0,2");
  EXPECT_EQ(plate.Lbl_ProdKost.Caption(), "7");
  EXPECT_EQ(plate.World().Markets()[0].Price, 7.0);  // markets start at the product cost
  EXPECT_FALSE(plate.Timer1.Enabled());
  EXPECT_TRUE(args.Value->Plots);

  // Without options the window starts as it always did.
  TMovePlate plain;
  const TStartOptions none = *ParseWindowArgs({}).Value;
  EXPECT_FALSE(none.Plots);
  ApplyStartOptions(plain, none);
  plain.FormCreate();
  EXPECT_EQ(plain.World().Def().Seed, 0u);
  EXPECT_EQ(plain.World().Def().MarketCount, 10);
  EXPECT_EQ(plain.Lbl_FahrtKost.Caption(), "0,05");
  EXPECT_TRUE(plain.Timer1.Enabled());
  EXPECT_EQ(plain.Timer1.Interval, 1);
}

// Takes each bar position round the full circle: position to text, text to option value, value
// back to the same position.
TEST_F(WindowOptions, EveryValueAScrollBarCanShowIsTaken) {
  // The bars' ranges as the form sets them.
  TMovePlate design;
  for (const TRunSetting parameter : kParameters) {
    const TSettingShape& bar = ShapeOf(parameter);
    const platform::TScrollBar& control = design.*ControlsOf(parameter).Bar;
    // The loop below runs over the table's range, so a table that disagreed with the form's own
    // bar would leave positions untested.
    ASSERT_EQ(bar.BarMin, control.Min) << bar.Option;
    ASSERT_EQ(bar.BarMax, control.Max) << bar.Option;
    for (int p = bar.BarMin; p <= bar.BarMax; ++p) {
      std::string text = bar.BarText(p);
      // BarText can hold the fixture's comma, which the command line refuses, as "1,1" in the next
      // test shows.
      std::replace(text.begin(), text.end(), ',', '.');
      const TStartArgs args = ParseWindowArgs({std::string(bar.Option), text});
      ASSERT_TRUE(args.Value) << args.Message;
      EXPECT_EQ(BarPositionOf(parameter, args.Value->First.Value(parameter)), p)
          << bar.Option << " " << text;
      // A new form for each position, so none can be left over from the last. FormCreate is not
      // called: ApplyStartOptions alone must move the bar.
      TMovePlate plate;
      ApplyStartOptions(plate, *args.Value);
      EXPECT_EQ((plate.*ControlsOf(parameter).Bar).Position(), p) << bar.Option << " " << text;
    }
  }
}

TEST_F(WindowOptions, BadOptionsAreRefusedNamingThem) {
  // Named is what the message must begin with; the longer entries pin the reason too. 4294967296
  // is one above the largest seed. 1.7976931348623157e308 still fits a double and fails only on
  // the parameter's range, whereas 1e400 fits no double, hence the two different messages. In
  // "--markets --stopped" the second option must not be swallowed as a value.
  const struct {
    std::vector<std::string> Args;
    const char* Named;
  } cases[] = {
      {{"--markets", "0"}, "--markets: number of markets"},
      {{"--cell-size", "x"}, "--cell-size: cell size"},
      {{"--seed", "4294967296"}, "--seed"},
      {{"--seed", "-1"}, "--seed"},
      {{"--scale", "1.0005"}, "--scale"},
      {{"--scale", "1,1"}, "--scale"},
      {{"--scale", "1.31"}, "--scale"},
      {{"--travel-rate", "0.003"}, "--travel-rate"},
      {{"--scale", "1.7976931348623157e308"},
       "--scale: \"1.7976931348623157e308\" is out of a parameter's range"},
      {{"--travel-rate", "1e400"}, "--travel-rate: \"1e400\" is out of range"},
      {{"--prod-cost", "0"}, "--prod-cost"},
      {{"--prod-cost", "2.5"}, "--prod-cost"},
      {{"--plots=yes"}, "--plots: takes no value"},
      {{"--schedule", "no-such-run.csv"}, "--schedule: \"no-such-run.csv\": No such file"},
      {{"--stopped=yes"}, "--stopped: takes no value"},
      {{"--markets"}, "--markets: needs a value"},
      {{"--markets", "--stopped"}, "--markets: needs a value"},
      {{"--seed", "1", "--seed", "2"}, "--seed: given more than once"},
      {{"--frame", "f.png"}, "--frame: unknown option"},
      {{"-platform", "xcb"}, "-platform: unknown option"},
      {{"run.csv"}, "\"run.csv\": unexpected argument"},
  };
  for (const auto& c : cases) {
    const TStartArgs args = ParseWindowArgs(c.Args);
    EXPECT_FALSE(args.Value) << c.Named;
    // Searching backwards from position 0 can match only at the very start, so an option named
    // later in the message does not count.
    EXPECT_EQ(args.Message.rfind(c.Named, 0), 0u) << args.Message;
  }
  // Help is reported even though a bad value comes before it.
  EXPECT_TRUE(ParseWindowArgs({"--markets", "x", "--help"}).Help);
}

// The window's command line takes every setting of a run but the drawing
// area, which is the form's own.
TEST_F(WindowOptions, EverySettingButTheAreaIsAnOption) {
  for (const TSettingShape& shape : kSettingShapes) {
    const bool area = shape.Setting == TRunSetting::Width || shape.Setting == TRunSetting::Height;
    const TStartArgs args = ParseWindowArgs({std::string(shape.Option), "1"});
    // Only "unknown option" matters here; whether "1" suits the setting does not. A setting added
    // to the table but not to the window's options fails this check.
    EXPECT_EQ(args.Message.find("unknown option") != std::string::npos, area)
        << shape.Option << ": " << args.Message;
  }
}

}  // namespace
