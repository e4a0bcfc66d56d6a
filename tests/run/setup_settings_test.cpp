/*
 * Checks the two setup texts, market count and cell size, as CheckSetupSettings takes them
 * together. A usable pair comes back as stored in 16 bits, with a note where storing changed a
 * number; an unusable one gives no value and a message. EmptyGridNote is checked apart, for cell
 * sizes too large for the drawing area to hold one cell.
 */
#include "setup_settings.h"

#include <gtest/gtest.h>

namespace {

TEST(SetupSettings, UsableValuesAreStoredInSixteenBits) {
  const struct {
    const char* Markets;
    const char* CellSize;
    int MarketCount, Cell;
    // True where the stored number differs from the typed one: 70000 - 65536 = 4464 and 65537 -
    // 65536 = 1.
    bool Note;
  } cases[] = {{"10", "6", 10, 6, false},       {" 1 ", "1", 1, 1, false},
               {"65535", "2", 65535, 2, false}, {"70000", "6", 4464, 6, true},
               {"10", "65537", 10, 1, true},    {"+8", "808", 8, 808, false}};
  for (const auto& c : cases) {
    const TSetupCheck check = CheckSetupSettings(c.Markets, c.CellSize);
    ASSERT_TRUE(check.Value) << c.Markets << " " << c.CellSize << ": " << check.Message;
    EXPECT_EQ(check.Value->MarketCount, c.MarketCount);
    EXPECT_EQ(check.Value->CellSize, c.Cell);
    // The message doubles as a note when there is a value. Cell size 808 gets none here, because
    // this check is given no area; EmptyGridNote judges that.
    EXPECT_EQ(!check.Message.empty(), c.Note) << check.Message;
  }
}

TEST(SetupSettings, UnusableValuesAreRefusedWithAMessageNamingTheField) {
  const struct {
    const char* Markets;
    const char* CellSize;
    const char* Field;
    // 65536 and 131072 are multiples of 65536 and wrap to 0, so they are refused, while 65537
    // above wraps to a usable 1.
    const char* Why;
  } cases[] = {
      {"abc", "6", "number of markets", "not a whole number"},
      {"", "6", "number of markets", "not a whole number"},
      {"2.5", "6", "number of markets", "not a whole number"},
      {"0", "6", "number of markets", "at least 1, not 0"},
      {"-3", "6", "number of markets", "negative"},
      {"65536", "6", "number of markets", "kept in 16 bits as 0"},
      {"99999999999", "6", "number of markets", "is far too large"},
      {"10", "x", "cell size", "not a whole number"},
      {"10", "0", "cell size", "at least 1, not 0"},
      {"10", "-6", "cell size", "negative"},
      {"10", "131072", "cell size", "kept in 16 bits as 0"},
  };
  for (const auto& c : cases) {
    const TSetupCheck check = CheckSetupSettings(c.Markets, c.CellSize);
    EXPECT_FALSE(check.Value) << c.Markets << " " << c.CellSize;
    EXPECT_NE(check.Message.find(c.Field), std::string::npos) << check.Message;
    EXPECT_NE(check.Message.find(c.Why), std::string::npos) << check.Message;
    EXPECT_NE(check.Message.find("from 1 to 65535"), std::string::npos) << check.Message;
  }
  // With both fields wrong the message has to name both, so the check may not stop at the first.
  const TSetupCheck both = CheckSetupSettings("x", "0");
  EXPECT_NE(both.Message.find("number of markets"), std::string::npos);
  EXPECT_NE(both.Message.find("cell size"), std::string::npos);
}

TEST(SetupSettings, ACellSizeThatLeavesNoCellIsNoted) {
  const struct {
    int CellSize, Width, Height;
    // In these cases the limit is twice the shorter side less one: 2 * 404 - 1 = 807, and 2 * 9 -
    // 1 = 17 for the area 9 wide.
    const char* Largest;  // nullptr: cells fit, no note
  } cases[] = {{807, 404, 404, nullptr}, {808, 404, 404, "807"}, {4464, 404, 404, "807"},
               {6, 404, 404, nullptr},   {20, 9, 404, "17"},     {1, 1, 1, nullptr}};
  for (const auto& c : cases) {
    const std::string note =
        EmptyGridNote(static_cast<std::uint16_t>(c.CellSize), c.Width, c.Height);
    if (!c.Largest) {
      EXPECT_EQ(note, "") << c.CellSize;
      continue;
    }
    EXPECT_NE(note.find("cell size"), std::string::npos) << note;
    EXPECT_NE(note.find("picture stays empty"), std::string::npos) << note;
    EXPECT_NE(note.find(std::string("up to ") + c.Largest), std::string::npos) << note;
  }
}

}  // namespace
