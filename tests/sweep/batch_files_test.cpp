/*
 * Checks SweepDifferences, which holds the record of an earlier sweep against the options of a new
 * one and says what differs; an empty text means the same sweep. RecordOf makes the earlier side
 * from raw arguments and Options parses the new side. Where a run file is involved, the record
 * also needs the file's setup text and digest, because its arguments hold only the name.
 */
#include "batch_files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "run_file.h"

namespace {

// Leaves the schedule's setup text and digest unset; a test whose arguments name a run file fills
// them in itself.
TSweepRecord RecordOf(const std::vector<std::string>& args) {
  TSweepRecord record;
  record.Program = ThisProgram();
  record.Args = args;
  return record;
}

TBatchOptions Options(const std::vector<std::string>& args) {
  const TBatchArgs parsed = ParseBatchArgs(args);
  EXPECT_TRUE(parsed.Value) << parsed.Message;
  // The EXPECT above doesn't stop the function, so a failed parse falls back to default options
  // and no empty optional is read.
  return parsed.Value.value_or(TBatchOptions{});
}

TEST(SweepDifferences, OnlyWhatChangesTheFilesCounts) {
  const TSweepRecord record =
      RecordOf({"--markets", "5,10", "--scale=1.1", "--out", "a.csv", "--jobs", "4"});
  // Other jobs, --resume, the other spelling of a value and of --out: the same sweep.
  EXPECT_EQ(SweepDifferences(record, Options({"--scale", "1.10", "--markets=5,10", "--out",
                                              "./a.csv", "--resume", "--jobs", "1"})),
            "");

  struct Case {
    std::vector<std::string> Args;
    std::string Says;
  };
  // An option missing on one side is reported as "not given" for that side, whichever side it is.
  const Case cases[] = {
      {{"--markets", "5,10", "--scale", "1.2", "--out", "a.csv"}, "--scale 1.1 then, 1.2 now"},
      {{"--markets", "5,10", "--out", "a.csv"}, "--scale 1.1 then, not given now"},
      {{"--markets", "5,10", "--scale", "1.1", "--summary", "--out", "a.csv"},
       "--summary not given then, given now"},
      {{"--markets", "5,10", "--scale", "1.1", "--shard", "1/2", "--out", "a.csv"},
       "--shard not given then, 1/2 now"},
  };
  for (const Case& c : cases) {
    const std::string differences = SweepDifferences(record, Options(c.Args));
    EXPECT_NE(differences.find(c.Says), std::string::npos) << differences;
  }

  // The arguments are the same here, so the program's name alone has to count as a difference.
  TSweepRecord older = record;
  older.Program = "tomvelar-batch 0.0";
  EXPECT_NE(SweepDifferences(older, Options(record.Args)).find("tomvelar-batch 0.0"),
            std::string::npos);
}

TEST(SweepDifferences, ARunFileCountsByTheRowsItHeldNotByItsName) {
  const std::string dir = ::testing::TempDir();
  const std::string first = dir + "tomvelar-first-run.csv";
  const std::string second = dir + "tomvelar-second-run.csv";
  // The temporary stream closes at the end of the statement, so the rows are on disk before the
  // options are parsed.
  std::ofstream(first) << "tick,parameter,value\n0,scale,1.2\n5,scale,1.1\n";
  std::ofstream(second) << "tick,parameter,value\r\n0,scale,1.2\r\n5,scale,1.1\r\n";
  TSweepRecord record = RecordOf({"--seed", "0,1", "--schedule", first, "--out", "a.csv"});
  // Parsed while the first file holds its rows; the digest taken from it stands for the file as
  // the earlier sweep read it.
  const TBatchOptions then = Options(record.Args);
  record.ScheduleSetup = ScheduleSetupText(*then.Schedule);
  record.ScheduleHash = ScheduleDigest(then);
  // The same rows under another name, in other line ends.
  EXPECT_EQ(
      SweepDifferences(record, Options({"--seed", "0,1", "--schedule", second, "--out", "a.csv"})),
      "");
  // The start row is unchanged and only one change moves from tick 5 to tick 6, which is enough to
  // make another sweep.
  std::ofstream(second) << "tick,parameter,value\n0,scale,1.2\n6,scale,1.1\n";
  EXPECT_NE(
      SweepDifferences(record, Options({"--seed", "0,1", "--schedule", second, "--out", "a.csv"}))
          .find("--schedule: the run file's rows differ then and now"),
      std::string::npos);
  // Without a run file now there are no rows to compare, so the option itself is reported.
  EXPECT_NE(SweepDifferences(record, Options({"--seed", "0,1", "--out", "a.csv"}))
                .find("--schedule given then, not given now"),
            std::string::npos);
  std::remove(first.c_str());
  std::remove(second.c_str());
}

}  // namespace
