/*
 * Checks the run file in both directions: CSV text is parsed into a schedule, and a schedule is
 * written back as CSV or as a batch command. Parse wraps ParseRunFile for whole texts, while other
 * tests feed TRunFileText in pieces or read from disk with ReadRunFile. Results are often compared
 * through FormatRunFile, so a change in the writer can show up in a reading test. A result without
 * a value is a refusal.
 */
#include "run_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "text.h"

namespace {

// Gives the settings these tests write, so that a setting added later leaves
// their files and commands as they are.
void GiveEightSettings(TRunSchedule& schedule) {
  using enum TRunSetting;
  for (const TRunSetting setting :
       {Markets, CellSize, Seed, Width, Height, Scale, TravelRate, ProdCost})
    schedule.Given[static_cast<std::size_t>(setting)] = true;
}

// The quotes are part of the name: ParseRunFile puts it in front of its messages as it stands,
// whereas ReadRunFile takes a bare path and adds the quotes itself.
const std::string kName = "\"run.csv\"";

TRunFileRead Parse(const std::string& text) { return ParseRunFile(text, kName); }

TEST(RunFile, ReadsSetupValuesAndChangesInTickOrder) {
  // Windows line ends, a byte order mark and empty lines at the end are
  // what spreadsheets write.
  const TRunFileRead read = Parse(
      "\xEF\xBB\xBFtick,parameter,value\r\n0,markets,70000\r\n0,seed,4294967295\r\n"
      "0,travel_rate,0.1\r\n0,scale,1.00000000000000022\r\n57,scale,1.1\r\n"
      "57, prod_cost ,60\r\n300,travel_rate,0.02\r\n\r\n\r\n");
  ASSERT_TRUE(read.Value) << read.Message;
  const TRunSchedule& s = *read.Value;
  // The number of markets is kept in 16 bits: 70000 - 65536 = 4464.
  EXPECT_EQ(s.Start.Markets.Stored, 4464);
  EXPECT_EQ(s.Start.Seed, 4294967295u);
  EXPECT_EQ(s.Start.Params.TravelRate, 0.1);
  EXPECT_EQ(s.Start.Params.Scale, 1.0);  // as its label holds it
  // Not given: the defaults.
  EXPECT_EQ(s.Start.CellSize.Stored, 6);
  EXPECT_EQ(s.Start.Width, 404);
  EXPECT_EQ(s.Start.Params.ProdCost, 100);
  // Rows at tick 0 go into Start, so of the seven rows just the three at ticks 57, 57 and 300
  // become changes.
  ASSERT_EQ(s.Changes.size(), 3u);
  EXPECT_EQ(s.Changes[0].Tick, 57u);
  EXPECT_EQ(s.Changes[0].Parameter, TRunSetting::Scale);
  EXPECT_EQ(s.Changes[0].Value, 1.1);
  EXPECT_EQ(s.Changes[1].Parameter, TRunSetting::ProdCost);
  EXPECT_EQ(s.Changes[1].Value, 60);
  EXPECT_EQ(s.Changes[2].Line, 8);
  EXPECT_TRUE(s.Gives(TRunSetting::ProdCost));  // at a later tick only
  EXPECT_FALSE(s.Gives(TRunSetting::CellSize));
  // A message beside a value is a note about what was taken, so success is told by the value and
  // not by an empty message.
  EXPECT_EQ(read.Message,
            kName + ", line 2: number of markets: 70000 is above 65535 and is taken as 4464.");
}

TEST(RunFile, WritesWhatReadsBackToTheSameSchedule) {
  TRunSchedule schedule;
  schedule.Start.Markets = {"12", 12};
  schedule.Start.Seed = 77;
  schedule.Start.Params = {1.2, 0.3, 0};
  GiveEightSettings(schedule);
  // With 15 significant digits, 0.123456789012345 has as many as a label keeps, so it comes back
  // unrounded.
  schedule.Changes = {{1, TRunSetting::TravelRate, 0.123456789012345, 0},
                      {1, TRunSetting::Scale, 0.98, 0},
                      {40, TRunSetting::ProdCost, 2147483647, 0}};
  // Whatever the locale's separator, the file uses full stops.
  const char saved = platform::DecimalSeparator();
  // The separator outlives this test, so it is put back right after the one call that needs it,
  // before any check can fail.
  platform::SetDecimalSeparator(',');
  const std::string text = FormatRunFile(schedule);
  platform::SetDecimalSeparator(saved);
  EXPECT_EQ(text,
            "tick,parameter,value\n0,markets,12\n0,cell_size,6\n0,seed,77\n0,width,404\n"
            "0,height,404\n0,scale,1.2\n0,travel_rate,0.3\n0,prod_cost,0\n"
            "1,travel_rate,0.123456789012345\n1,scale,0.98\n40,prod_cost,2147483647\n");
  const TRunFileRead read = Parse(text);
  ASSERT_TRUE(read.Value) << read.Message;
  // Compared as text because the changes read back carry their line numbers, 10 to 12 here, where
  // the original has 0.
  EXPECT_EQ(FormatRunFile(*read.Value), text);
  // As a table of numbers writes it (pandas' to_csv): whole numbers with a
  // fraction of zeros.
  const TRunFileRead asTable = Parse(
      "tick,parameter,value\n0.0,markets,12.0\n0.0,cell_size,6.0\n0.0,seed,77.0\n"
      "0.0,width,404.0\n0.0,height,404.\n0.0,scale,1.2\n0.0,travel_rate,0.3\n0.0,prod_cost,0.0\n"
      "1.0,travel_rate,0.123456789012345\n1.0,scale,0.98\n40.0,prod_cost,2147483647.0\n");
  ASSERT_TRUE(asTable.Value) << asTable.Message;
  EXPECT_EQ(FormatRunFile(*asTable.Value), text);
  // Only what was given: defaults are no rows.
  schedule.Given = {};
  // The flags govern the rows at tick 0 alone: travel_rate is not flagged here, yet its change at
  // tick 1 is still written.
  schedule.Given[static_cast<std::size_t>(TRunSetting::Seed)] = true;
  EXPECT_EQ(FormatRunFile(schedule),
            "tick,parameter,value\n0,seed,77\n1,travel_rate,0.123456789012345\n1,scale,0.98\n"
            "40,prod_cost,2147483647\n");
}

// Rows are also held against the ones before them: ticks may not fall, and a setting may appear
// once per tick, even if the second row repeats the value, as seed does here. An empty line is
// refused when a row follows it, though empty lines at the very end are accepted.
TEST(RunFile, IsRefusedNamingTheLineAndTheReason) {
  const std::string head = "tick,parameter,value\n";
  const struct {
    std::string Text;
    std::string Says;  // after the file's name
  } cases[] = {
      {"", ", line 1: the first line must be the header \"tick,parameter,value\", the file is"},
      {"0,markets,10\n", ", line 1: the first line must be the header"},
      {"tick;parameter;value\n", ", line 1: the first line must be the header"},
      {head + "0,marktes,10\n", ", line 2: unknown parameter \"marktes\""},
      {head + "1.5,scale,1\n", ", line 2: the tick \"1.5\" is not a whole number"},
      {head + "-1,scale,1\n", ", line 2: the tick \"-1\" is not a whole number"},
      {head + "3,scale,1\n2,scale,1.1\n", ", line 3: tick 2 comes after tick 3"},
      {head + "3,scale,1\n3,travel_rate,0.1\n3,scale,1.1\n",
       ", line 4: scale is given twice at tick 3 (also on line 2)"},
      {head + "0,seed,1\n0,seed,1\n", ", line 3: seed is given twice at tick 0"},
      {head + "5,cell_size,4\n", ", line 2: cell_size is a setup value and is given at tick 0"},
      {head + "0,markets,0\n", ", line 2: markets: number of markets: must be at least 1"},
      {head + "0,width,9000\n", ", line 2: width: \"9000\" is outside 1 to 8192"},
      {head + "7,scale,1,1\n", ", line 2: a row is tick,parameter,value (three fields)"},
      {head + "7,scale\n", ", line 2: a row is tick,parameter,value"},
      {head + "7,travel_rate,-0.1\n", ", line 2: travel_rate: \"-0.1\" is negative"},
      {head + "7,prod_cost,99.5\n", ", line 2: prod_cost: \"99.5\" is not a whole number"},
      {head + "7,scale,+-1\n", ", line 2: scale: \"+-1\" has two signs"},
      {head + "0,scale,1\n\n7,scale,1.1\n", ", line 3: an empty line"},
  };
  for (const auto& c : cases) {
    const TRunFileRead read = Parse(c.Text);
    EXPECT_FALSE(read.Value) << c.Text;
    EXPECT_TRUE(read.Message.starts_with(kName + c.Says)) << read.Message;
  }
}

// A text given in pieces reads as the whole text, wherever the pieces end:
// within a line, at its CR or its LF, within a character.
TEST(RunFile, PiecesCutAnywhereReadAsTheWhole) {
  const std::string good =
      "tick,parameter,value\r\n0,markets,12\r\n3,scale,1.1\r\n9, prod_cost ,60\r\n\r\n";
  // The unknown parameter holds a two-byte character, so a cut between its bytes must still give
  // the same message as the whole text.
  const std::string bad = "tick,parameter,value\n0,markets,12\n3,sc\xC3\xA4le,1.1\n";
  for (const std::string& text : {good, bad}) {
    const TRunFileRead whole = Parse(text);
    for (std::size_t cut = 0; cut <= text.size(); ++cut) {
      TRunFileText pieces(kName);
      pieces.Add(std::string_view(text).substr(0, cut));
      pieces.Add(std::string_view(text).substr(cut));
      const TRunFileRead read = pieces.Finish();
      ASSERT_EQ(read.Message, whole.Message) << "cut at " << cut;
      ASSERT_EQ(read.Value.has_value(), whole.Value.has_value()) << "cut at " << cut;
      if (read.Value) {
        EXPECT_EQ(FormatRunFile(*read.Value), FormatRunFile(*whole.Value));
      }
    }
  }
  // A line longer than any row is refused however it comes, holding no more of it.
  TRunFileText endless(kName);
  // Add tells whether it takes more. The open line starts with 8 bytes; four pieces of 1000 make
  // 4008, still under 4096, and the fifth makes 5008, so the refusal has to come within the ten
  // tries although the line never ends.
  EXPECT_TRUE(endless.Add("tick,parameter,value\n0,scale,"));
  bool taken = true;
  for (int i = 0; i < 10 && taken; ++i) taken = endless.Add(std::string(1000, '1'));
  EXPECT_FALSE(taken);
  EXPECT_NE(endless.Finish().Message.find("line 2: longer than 4096 bytes"), std::string::npos);
}

TEST(RunFile, AFileThatCannotBeReadIsNamed) {
  const TRunFileRead missing = ReadRunFile("no/such/run.csv");
  EXPECT_EQ(missing.Message, "\"no/such/run.csv\": No such file or directory");
  EXPECT_EQ(ReadRunFile(".").Message, "\".\": Is a directory");

  const std::string path = ::testing::TempDir() + "tomvelar-run-file.csv";
  // The stream is a temporary and closes at the end of this statement, so the row is written out
  // before ReadRunFile opens the path.
  std::ofstream(path) << "tick,parameter,value\n0,cell_size,x\n";
  EXPECT_EQ(ReadRunFile(path).Message,
            "\"" + path + "\", line 2: cell_size: cell size: \"x\" is not a whole number. " +
                "Enter a whole number from 1 to 65535 for the cell size.");
  std::remove(path.c_str());
}

TEST(RunFile, ASettingComesFromOnePlaceOnly) {
  const TRunFileRead read = Parse("tick,parameter,value\n0,markets,5\n9,travel_rate,0.1\n");
  ASSERT_TRUE(read.Value) << read.Message;
  EXPECT_TRUE(CheckGivenOnce(*read.Value, kName, {{"--scale", "1.1"}, {"--seed", "3"}}));
  // The file gives travel_rate at tick 9 and not at the start, and that is enough to clash with
  // the option. The two options above name settings the file leaves out, so they pass.
  EXPECT_EQ(CheckGivenOnce(*read.Value, kName, {{"--travel-rate", "0.2"}}).Message,
            "the run file " + kName +
                " gives travel_rate, and so does --travel-rate; give each setting in one place");
}

TEST(RunFile, TheCommandGivesPlainOptionsUnlessSomethingChangesLater) {
  TRunSchedule schedule;
  schedule.Start.Markets = {"20", 20};
  schedule.Start.Params.Scale = 1.25;
  GiveEightSettings(schedule);
  EXPECT_EQ(BatchCommand(schedule, 57),
            "tomvelar-batch --ticks 57 --markets 20 --cell-size 6 --seed 0 --scale 1.25 "
            "--travel-rate 0.05 --prod-cost 100");
  schedule.Start.Height = 300;
  schedule.Changes = {{9, TRunSetting::ProdCost, 60}};
  // The schedule goes in on standard input as a here-document, and the quoted 'RUN' keeps the
  // shell from expanding it. FormatRunFile ends with a line break, which puts the closing RUN on a
  // line of its own, as the shell requires.
  EXPECT_EQ(BatchCommand(schedule, 57),
            "tomvelar-batch --ticks 57 --schedule - <<'RUN'\n" + FormatRunFile(schedule) + "RUN");
}

}  // namespace
