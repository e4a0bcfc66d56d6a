/*
 * Feeds argument lists to ParseBatchArgs and checks both ways it can answer: options in Value, or
 * an empty Value with a Message that starts with what is to blame. Parsing is looked at alone: no
 * sweep is run here, and the run file of the area test is text handed in through a reader. The
 * last tests hold the tables of settings and measures against the usage, the guides and the
 * lesson, which they read from the source tree by way of TOMVELAR_TEST_DATA. The tests share no
 * state, so they can run in any order.
 */
#include "batch_options.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "batch_csv.h"
#include "measures.h"
#include "run_csv.h"
#include "run_file.h"

namespace {

// Lets a test write its arguments as a braced list, an empty one included. Tests that keep their
// arguments in a vector call ParseBatchArgs themselves.
TBatchArgs Parse(std::initializer_list<std::string> args) { return ParseBatchArgs(args); }

// The numbers a sweep gives a setting.
std::vector<double> Numbers(const TSweep& sweep, TRunSetting setting) {
  // Kept in the sweep's order and with nothing dropped, so comparing the result checks order and
  // count as well as the values.
  std::vector<double> numbers;
  for (const TSettingValue& value : sweep.Of(setting)) numbers.push_back(value.Number);
  return numbers;
}

TEST(BatchOptions, DefaultsReproduceTheWindowsFirstSetup) {
  const TBatchArgs args = Parse({});
  // ASSERT, not EXPECT: the next line dereferences Value, which is empty when the arguments are
  // refused.
  ASSERT_TRUE(args.Value) << args.Message;
  const TBatchOptions& o = *args.Value;
  // Without any list or range there is still one run, at index 0.
  EXPECT_EQ(o.Sweep.RunCount(), 1u);
  const TRunSettings run = o.Sweep.RunAt(0).Settings;
  EXPECT_EQ(run.Markets.Text, "10");
  EXPECT_EQ(run.CellSize.Text, "6");
  EXPECT_EQ(run.Params.Scale, 1.0);
  EXPECT_EQ(run.Params.TravelRate, 0.05);
  EXPECT_EQ(run.Params.ProdCost, 100);
  EXPECT_EQ(run.Seed, 0u);
  EXPECT_EQ(run.Width, 404);
  EXPECT_EQ(run.Height, 404);
  EXPECT_EQ(o.Ticks, 100);
  EXPECT_FALSE(o.SweepColumns);
  EXPECT_FALSE(o.Summary);
  EXPECT_TRUE(o.Out.empty());
}

TEST(BatchOptions, ReadsBothSpellingsOfAValue) {
  // The two lists swap the spellings, so --scale and --ticks are each tried with the value as its
  // own argument and after an equals sign. --summary takes no value in either.
  for (const auto& args : {Parse({"--scale", "1.2", "--ticks=7", "--summary"}),
                           Parse({"--scale=1.2", "--ticks", "7", "--summary"})}) {
    ASSERT_TRUE(args.Value) << args.Message;
    EXPECT_EQ(Numbers(args.Value->Sweep, TRunSetting::Scale), std::vector<double>{1.2});
    EXPECT_EQ(args.Value->Ticks, 7);
    EXPECT_TRUE(args.Value->Summary);
  }
}

TEST(BatchOptions, ParametersAreTheValuesTheLabelsHold) {
  // The labels keep 15 significant digits; the run and its columns use that.
  const TBatchArgs args = Parse({"--scale", "1.00000000000000022", "--travel-rate", "0.1:0.3:0.1"});
  ASSERT_TRUE(args.Value) << args.Message;
  // The typed number lies nearest to the double just above 1, so an exact 1.0 shows that the value
  // was read back from its label. The range below is alike: 0.1 + 2 * 0.1 is 0.30000000000000004
  // in doubles, but its label reads 0.3.
  EXPECT_EQ(Numbers(args.Value->Sweep, TRunSetting::Scale), std::vector<double>{1.0});
  EXPECT_EQ(Numbers(args.Value->Sweep, TRunSetting::TravelRate),
            (std::vector<double>{0.1, 0.2, 0.3}));
}

TEST(BatchOptions, SetupValuesAreTakenLikeTheEditFields) {
  // Lists are split at the comma alone, so the blank before 3 stays in Typed while Number is a
  // plain 3. In the range 2:6:4 the step lands on the end, which belongs to the range: 2 and 6.
  const TBatchArgs args = Parse({"--markets", "70000, 3", "--cell-size", "2:6:4"});
  ASSERT_TRUE(args.Value) << args.Message;
  const TSweep& sweep = args.Value->Sweep;
  const auto& markets = sweep.Of(TRunSetting::Markets);
  ASSERT_EQ(markets.size(), 2u);
  // 70000 - 65536 = 4464.
  EXPECT_EQ(markets[0].Number, 4464);  // 16-bit storage, as in the window
  EXPECT_EQ(markets[1].Typed, " 3");
  EXPECT_EQ(markets[1].Number, 3);
  EXPECT_EQ(Numbers(sweep, TRunSetting::CellSize), (std::vector<double>{2, 6}));
  // A number that storage changes is accepted, but with a note giving the option and the number
  // used. The 3, stored as typed, adds none.
  ASSERT_EQ(args.Value->Notes.size(), 1u);
  EXPECT_NE(args.Value->Notes[0].find("--markets"), std::string::npos);
  EXPECT_NE(args.Value->Notes[0].find("4464"), std::string::npos);
}

TEST(BatchOptions, WholeNumberSettingsTakeRangesToTheirEndsAndNoFractions) {
  // The end is the largest 32-bit number, reached in one step from 0. A further step would pass 32
  // bits and wrap to 4294967294, so the count of values must not rely on 32-bit sums.
  const TBatchArgs seeds = Parse({"--seed", "0:4294967295:4294967295"});
  ASSERT_TRUE(seeds.Value) << seeds.Message;
  EXPECT_EQ(Numbers(seeds.Value->Sweep, TRunSetting::Seed), (std::vector<double>{0, 4294967295.0}));
  const struct {
    std::vector<std::string> Args;
    const char* Says;
  } bad[] = {
      {{"--prod-cost", "1:2:0.5"}, "--prod-cost: range \"1:2:0.5\": \"1.5\" is not a whole number"},
      {{"--seed", "0:4294967300:4294967296"},
       "--seed: range \"0:4294967300:4294967296\": \"4294967296\" is outside 0 to"},
      {{"--markets", "1:2:0.5"}, "--markets: range \"1:2:0.5\": number of markets: \"1.5\""},
      // Seeds never wrap round to 0.
      {{"--seed", "7,4294967295", "--runs", "2"},
       "--runs: 2 runs from seed 4294967295 would pass the largest seed, 4294967295"}};
  // Each message must point at the value that fails, not just at the option: 1:2:0.5 steps through
  // 1, 1.5 and 2, and 1.5 is named. With --runs 2, seed 7 would give 7 and 8, so it is seed
  // 4294967295 that is blamed.
  for (const auto& c : bad) {
    const TBatchArgs args = ParseBatchArgs(c.Args);
    EXPECT_FALSE(args.Value);
    EXPECT_TRUE(args.Message.starts_with(c.Says)) << args.Message;
  }
}

TEST(BatchOptions, AListRangeRunsOrShardAddsTheSweepColumns) {
  // The options given decide, not the number of runs: --runs 1 and --shard 0/1 both leave a single
  // run and still get the columns.
  const std::vector<std::vector<std::string>> sweeps = {{"--markets", "2,3"},
                                                        {"--seed", "0:3:1"},
                                                        {"--prod-cost", "50,100"},
                                                        {"--runs", "1"},
                                                        {"--shard", "0/1"}};
  for (const auto& s : sweeps) {
    const TBatchArgs args = ParseBatchArgs(s);
    ASSERT_TRUE(args.Value) << args.Message;
    EXPECT_TRUE(args.Value->SweepColumns) << s[0];
  }
}

TEST(BatchOptions, FilesToMergeGoWithMergeAlone) {
  // File names may stand on either side of the options. --merge takes no value, and m.csv belongs
  // to --out, so neither ends up among the parts, which keep the order they were given in.
  const TBatchArgs args = Parse({"a.csv", "--merge", "--out", "m.csv", "b.csv"});
  ASSERT_TRUE(args.Value) << args.Message;
  EXPECT_TRUE(args.Value->Merge);
  EXPECT_EQ(args.Value->Out, "m.csv");
  EXPECT_EQ(args.Value->Parts, (std::vector<std::string>{"a.csv", "b.csv"}));
}

// One argument list that must be refused. Named is the start of the message: an option as it is
// spelled, or a stray argument within its quotes.
struct BadCase {
  std::vector<std::string> Args;
  const char* Named;  // the argument the message must name
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in BadCase's namespace. A
// failing case is then shown as its command line instead of raw bytes.
void PrintTo(const BadCase& c, std::ostream* os) {
  for (const std::string& arg : c.Args) *os << arg << ' ';
}

class BadArgsTest : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadArgsTest, AreRefusedNamingTheArgument) {
  const TBatchArgs args = ParseBatchArgs(GetParam().Args);
  EXPECT_FALSE(args.Value);
  // Searching backwards from position 0 can match only there, so this tests for a prefix; a
  // message that names the argument later on fails.
  EXPECT_EQ(args.Message.rfind(GetParam().Named, 0), 0u) << args.Message;
}

// Many cases sit just past a limit. 65536 markets are 0 in 16 bits, and 0 is refused as well. A
// shard's index runs from 0 to its count less one, so 2/2 is out. Seeds 0:4:1 make runs 0 to 4,
// and run 3's picture would be f3.png, the file --out names. In the last case cell size 20 fits
// and 4 does not: one bad value refuses the whole list.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadArgsTest,
    ::testing::Values(
        BadCase{{"--markets", "ten"}, "--markets"}, BadCase{{"--markets", "0"}, "--markets"},
        BadCase{{"--markets", "65536"}, "--markets"}, BadCase{{"--markets", "-3"}, "--markets"},
        BadCase{{"--markets", "2:1:1"}, "--markets"}, BadCase{{"--cell-size", "0"}, "--cell-size"},
        BadCase{{"--cell-size", "6.5"}, "--cell-size"}, BadCase{{"--scale", "1,x"}, "--scale"},
        BadCase{{"--travel-rate", "0.1:0.2:0"}, "--travel-rate"},
        BadCase{{"--prod-cost", "99.5"}, "--prod-cost"},
        BadCase{{"--prod-cost", "3000000000"}, "--prod-cost"}, BadCase{{"--seed", "-1"}, "--seed"},
        BadCase{{"--seed", "4294967296"}, "--seed"}, BadCase{{"--runs", "0"}, "--runs"},
        BadCase{{"--ticks", "-1"}, "--ticks"}, BadCase{{"--ticks", "1.5"}, "--ticks"},
        BadCase{{"--width", "0"}, "--width"}, BadCase{{"--height", "9000"}, "--height"},
        BadCase{{"--jobs", "0"}, "--jobs"}, BadCase{{"--shard", "2/2"}, "--shard"},
        BadCase{{"--shard", "1/0"}, "--shard"}, BadCase{{"--shard", "1"}, "--shard"},
        BadCase{{"--out", ""}, "--out"}, BadCase{{"--out"}, "--out"},
        BadCase{{"--summary=yes"}, "--summary"}, BadCase{{"--bogus", "1"}, "--bogus"},
        BadCase{{"stray"}, "\"stray\""}, BadCase{{"--ticks", "5", "a.csv"}, "\"a.csv\""},
        BadCase{{"--merge"}, "--merge"}, BadCase{{"--merge", "--summary", "a.csv"}, "--merge"},
        BadCase{{"--ticks", "5", "--ticks", "6"}, "--ticks"},
        BadCase{{"--markets", "2,3", "--frame", "f.png"}, "--frame"},
        BadCase{{"--out", "a.csv", "--cells", "a.csv"}, "--cells"},
        // Outputs are compared by the file they reach, not by their text.
        BadCase{{"--out", "a.csv", "--cells", "./a.csv"}, "--cells"},
        BadCase{{"--out", "a.png", "--frame", "a.png"}, "--frame"},
        BadCase{{"--cells", "-"}, "--cells"},  // standard output twice
        BadCase{{"--seed", "0:4:1", "--out", "f3.png", "--frame", "f{run}.png"}, "--frame"},
        BadCase{{"--seed", "0,1", "--out", "a.csv", "--cells", "a.csv.sweep"}, "--cells"},
        // Doubled signs, as for --markets.
        BadCase{{"--scale", "+-5"}, "--scale"}, BadCase{{"--prod-cost", "+-5"}, "--prod-cost"},
        BadCase{{"--seed", "+-0"}, "--seed"}, BadCase{{"--markets", "+-5"}, "--markets"},
        // A list that repeats a value or has a leading zero.
        BadCase{{"--scale", "1,1"}, "--scale"}, BadCase{{"--travel-rate", "0,05"}, "--travel-rate"},
        BadCase{{"--markets", "5,05"}, "--markets"}, BadCase{{"--markets", "5,5"}, "--markets"},
        BadCase{{"--markets", "4464,70000"}, "--markets"},          // both run as 4464
        BadCase{{"--scale", "1,1.000000000000000001"}, "--scale"},  // the labels hold 1 twice
        // Costs below 0 mean nothing.
        BadCase{{"--travel-rate", "0.05,-0.01"}, "--travel-rate"},
        BadCase{{"--prod-cost", "-5"}, "--prod-cost"},
        // Taking over needs a file to take over.
        BadCase{{"--seed", "0,1", "--resume"}, "--resume"},
        BadCase{{"--seed", "0,1", "--resume", "--out", "-"}, "--resume"},
        // 8192 / 4 = 2048 columns and rows: four times the most cells a run may have.
        BadCase{{"--width", "8192", "--height", "8192", "--cell-size", "20,4"}, "--cell-size"}));

// An area of too many cells is blamed where it was set: at the run file's
// line that completed it when the file sets any of its settings, otherwise
// at --cell-size.
TEST(BatchOptions, AnAreaOfTooManyCellsIsBlamedWhereItWasSet) {
  struct Case {
    const char* Rows;  // the run file's after its header
    std::vector<std::string> Args;
    const char* Says;
  };
  const Case cases[] = {
      {"0,markets,5\n0,width,3000\n0,height,3000\n0,cell_size,1\n",
       {},
       "--schedule: \"big.csv\", line 5: cell_size 1: a cell size of 1 on 3000 x 3000 pixels "
       "gives 9000000 cells, more than 1048576 per run"},
      {"0,height,3000\n0,width,3000\n",
       {"--cell-size", "4,1"},
       "--schedule: \"big.csv\", line 3: width 3000: a cell size of 1 on 3000 x 3000 pixels"},
      {"0,cell_size,1\n0,markets,3\n",
       {"--width", "3000", "--height", "3000"},
       "--schedule: \"big.csv\", line 2: cell_size 1: "},
      {"0,markets,3\n",
       {"--width", "3000", "--height", "3000", "--cell-size", "1"},
       "--cell-size: 1 on 3000 x 3000 pixels gives 9000000 cells"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.Args;
    args.insert(args.end(), {"--schedule", "big.csv"});
    // This reader stands in for opening the file, so no big.csv has to exist. The path still goes
    // through RunFileName, because the messages quote it.
    const TBatchArgs parsed = ParseBatchArgs(args, [&c](const std::string& path) {
      return ParseRunFile(std::string(kRunFileHeader) + "\n" + c.Rows, RunFileName(path));
    });
    EXPECT_FALSE(parsed.Value) << c.Rows;
    EXPECT_EQ(parsed.Message.rfind(c.Says, 0), 0u) << parsed.Message;
  }
}

// Every setting of a run is an option of the batch runner and a column or
// a keyword where it sweeps: the table of settings makes each list.
TEST(BatchOptions, EverySettingIsAnOptionAndEverySweptOneAColumn) {
  for (const TSettingShape& shape : kSettingShapes) {
    // Every setting but Scale has to accept 3. A new setting that refuses it fails here until it
    // is given a value of its own.
    const std::string value = shape.Setting == TRunSetting::Scale ? "1.1" : "3";
    const TBatchArgs args = ParseBatchArgs({std::string(shape.Option), value});
    ASSERT_TRUE(args.Value) << shape.Option << ": " << args.Message;
    // The run file's keyword and the command line's option must lead to the same field.
    EXPECT_EQ(FieldNamed(shape.Name, TNaming::Keywords), FieldNamed(shape.Option, TNaming::Options))
        << shape.Name;
  }
  for (const TRunSetting setting : kSweptSettings) {
    // With a comma on both sides a name can't match inside a longer one. This works for the swept
    // settings because the run column comes before them and the header ends in a comma.
    std::string column(1, ',');
    column.append(SettingName(setting)).push_back(',');
    EXPECT_NE(SweepColumnsHeader().find(column), std::string::npos) << column;
  }
}

// The columns that the usage and the batch runner's page name are those the
// runs write: the usage is made from the tables' headers, and the page says
// the same.
TEST(BatchOptions, TheUsageAndTheDocsNameTheColumnsThatAreWritten) {
  // If the page can't be read, docs stays empty and the searches in it below fail, so a moved page
  // does not go unnoticed.
  std::ifstream file(std::string(TOMVELAR_TEST_DATA) + "/../../docs/batch.md");
  std::stringstream docs;
  docs << file.rdbuf();
  // Takes its own copy to shorten. The header must not be empty, as pop_back on an empty string is
  // undefined.
  const auto columns = [](std::string header) {
    header.pop_back();  // its line end, or a sweep's comma before the rest
    return header;
  };
  for (const std::string& header : {columns(TicksHeader("", false)), columns(TicksHeader("", true)),
                                    columns(CellsHeader("")), columns(SweepColumnsHeader())}) {
    EXPECT_NE(std::string(BatchUsage()).find(header), std::string::npos) << header;
    EXPECT_NE(docs.str().find(header), std::string::npos) << "docs/batch.md: " << header;
  }
  const std::string outcomes = CycleMeasureColumns();
  EXPECT_NE(std::string(BatchUsage()).find(outcomes), std::string::npos) << outcomes;
  EXPECT_NE(docs.str().find(outcomes), std::string::npos) << "docs/batch.md: " << outcomes;
}

// Takes a path relative to the top of the source tree. A file that can't be opened gives an empty
// string, which callers have to check for.
std::string SourceFile(const std::string& path) {
  std::ifstream file(std::string(TOMVELAR_TEST_DATA) + "/../../" + path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// Each measure is told in both guides and taught by the lesson, which has
// no measure the table lacks: a new measure's entry shows where it is missing.
TEST(BatchOptions, EveryMeasureIsInTheDocsAndTheLesson) {
  const std::string lesson = SourceFile("lessons/lesson.json");
  for (const std::string path : {"docs/batch.md", "docs/python.md"}) {
    const std::string docs = SourceFile(path);
    // Stops at an unreadable guide, which would otherwise be reported once for every measure.
    ASSERT_FALSE(docs.empty()) << path;
    for (const TMeasureShape& shape : kMeasureShapes) {
      // The backquotes keep a measure's name from being found in ordinary prose or inside a longer
      // name.
      std::string quoted(1, '`');
      quoted.append(shape.Name).push_back('`');
      EXPECT_NE(docs.find(quoted), std::string::npos) << path << " says nothing of " << shape.Name;
    }
  }
  std::vector<std::string> taught;
  const std::string key = "\"column\": \"";
  // The lesson is searched as text, not parsed as JSON, so the key must be written just so, with
  // one space after the colon. The key has 11 characters: found at 100, the name starts at 111 and
  // runs to the next quote.
  for (std::size_t at = lesson.find(key); at != std::string::npos; at = lesson.find(key, at + 1)) {
    const std::size_t from = at + key.size();
    taught.emplace_back(lesson.substr(from, lesson.find('"', from) - from));
  }
  std::vector<std::string> measured;
  for (const TMeasureShape& shape : kMeasureShapes) measured.emplace_back(shape.Name);
  // Comparing whole vectors catches a missing, extra or repeated measure and a changed order. An
  // unreadable lesson fails here too, as it teaches nothing.
  EXPECT_EQ(taught, measured) << "lessons/lesson.json's measures, in the table's order";
}

}  // namespace
