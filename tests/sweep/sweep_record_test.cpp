#include "sweep_record.h"

#include <gtest/gtest.h>

namespace {

TEST(SweepRecord, ReadsBackWhatItWrote) {
  TSweepRecord record;
  record.Program = ThisProgram();
  record.Started = "2024-05-06T07:08:09Z";
  record.Runs = 135;
  record.Done = 40;
  record.OutBytes = 1ull << 40;
  record.CellsBytes = 7;
  // Arguments keep every character, line breaks and backslashes too.
  record.Args = {"--markets", "5,10", "--out", "odd\\name\nwith\rbreaks.csv", ""};
  const std::string text = FormatSweepRecord(record);
  EXPECT_TRUE(text.starts_with("# tomvelar-batch sweep record\nprogram tomvelar-batch ")) << text;
  EXPECT_NE(text.find("\ndone 40\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\narg odd\\\\name\\nwith\\rbreaks.csv\n"), std::string::npos) << text;

  // Lines a later version may add are passed over.
  const auto parsed = ParseSweepRecord(text + "merged_from 3\n");
  ASSERT_TRUE(parsed) << parsed.Message;
  const auto& read = parsed.Value;
  EXPECT_EQ(read->Program, record.Program);
  EXPECT_EQ(read->Started, record.Started);
  EXPECT_EQ(read->Runs, 135u);
  EXPECT_EQ(read->Done, 40u);
  EXPECT_EQ(read->OutBytes, record.OutBytes);
  EXPECT_EQ(read->CellsBytes, 7u);
  EXPECT_EQ(read->Args, record.Args);
}

TEST(SweepRecord, TextThatIsNoRecordIsRefused) {
  TSweepRecord record;
  record.Program = "tomvelar-batch 0.1";
  record.Runs = 4;
  record.Done = 2;
  const std::string good = FormatSweepRecord(record);
  const auto without = [&good](const std::string& line) {
    std::string text = good;
    text.erase(text.find(line), line.size());
    return text;
  };
  const std::string bad[] = {
      "",
      "runs 4\ndone 2\n",                       // no first line
      without("done 2\n"),                      // a count is missing
      good + "done two\n",                      // not a count
      good + "arg ends in \\\n",                // a broken escape
      without("done 2\n") + "done 5\n",         // more done than there are runs
      without("program tomvelar-batch 0.1\n"),  // no program
  };
  for (const std::string& text : bad) {
    const auto read = ParseSweepRecord(text);
    EXPECT_FALSE(read) << text;
    EXPECT_FALSE(read.Message.empty()) << text;
  }
}

}  // namespace
