#include "batch_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "output_file.h"
#include "run_file.h"
#include "sweep_record.h"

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

std::string Contents(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// Two sweeps to one --out: the second opens the temporary file just before
// the first renames it to its name and lets go of it. The first's finished
// file stays as it was until the second owns the output, and the record
// always counts what its files hold.
TEST(TwoWriters, AFinishedSweepIsReplacedOnlyByASweepThatOwnsItsOutput) {
  std::string pattern = ::testing::TempDir() + "tomvelar-writers-XXXXXX";
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const std::string dir = pattern + "/";
  const std::string out = dir + "out.csv";
  const auto args = [&](const char* markets, const char* runs, const std::string& to) {
    return Options({"--markets", markets, "--runs", runs, "--ticks", "3", "--out", to});
  };
  const auto write = [](const TBatchOptions& options, std::stop_token stop = {}) {
    return WriteSweep(
        options, [](const std::string&) {}, {}, stop);
  };
  // Each sweep alone, for the bytes it writes.
  const TBatchOptions firstAlone = args("5", "3", dir + "first.csv");
  const TBatchOptions secondAlone = args("6", "2", dir + "second.csv");
  ASSERT_TRUE(write(firstAlone));
  ASSERT_TRUE(write(secondAlone));
  const std::string firstRows = Contents(dir + "first.csv");
  const std::string secondRows = Contents(dir + "second.csv");
  ASSERT_NE(firstRows, secondRows);

  const TBatchOptions first = args("5", "3", out);
  const TBatchOptions second = args("6", "2", out);
  for (const bool secondIsStopped : {false, true}) {
    std::filesystem::remove(out);
    SetBeforeLockHookForTests([&] { EXPECT_TRUE(write(first)); });
    std::stop_source stop;
    if (secondIsStopped) stop.request_stop();
    const TBatchOutcome outcome = write(second, stop.get_token());
    if (secondIsStopped) {
      EXPECT_NE(outcome.Message.find("0 of 2 runs are kept"), std::string::npos) << outcome.Message;
    } else {
      EXPECT_TRUE(outcome) << outcome.Message;
    }
    // Stopped before its first run, the second has written nothing over the
    // first's file; finished, its own rows replace them whole.
    EXPECT_EQ(Contents(out), secondIsStopped ? firstRows : secondRows) << secondIsStopped;
    const auto record = ReadSweepRecord(SweepRecordPath(out));
    ASSERT_TRUE(record && *record.Value) << record.Message;
    const TSweepRecord& said = **record.Value;
    EXPECT_EQ(said.Args, second.Args);
    if (secondIsStopped) {
      EXPECT_EQ(said.Done, 0u);  // of its own unfinished file, which --resume takes over
    } else {
      struct stat info;
      ASSERT_EQ(stat(out.c_str(), &info), 0);
      EXPECT_EQ(said.Done, said.Runs);
      EXPECT_EQ(said.OutBytes, static_cast<std::uint64_t>(info.st_size));
      EXPECT_FALSE(std::filesystem::exists(dir + ".out.csv.part"));
    }
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
