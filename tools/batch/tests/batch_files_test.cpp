/*
 * Compares a recorded sweep with newly parsed arguments: the same sweep must give an empty text, a
 * changed option or program a text that names the difference.
 */
#include "batch_files.h"

#include <gtest/gtest.h>

namespace {

TSweepRecord RecordOf(const std::vector<std::string>& args) {
  TSweepRecord record;
  // The running program's own name, so that records differ by their arguments alone until a test
  // changes it.
  record.Program = ThisProgram();
  record.Args = args;
  return record;
}

TBatchOptions Options(const std::vector<std::string>& args) {
  const TBatchArgs parsed = ParseBatchArgs(args);
  EXPECT_TRUE(parsed.Options) << parsed.Error;
  // A failed check above does not end the test, so default options stand in for the empty
  // optional.
  return parsed.Options.value_or(TBatchOptions{});
}

TEST(SweepDifferences, OnlyWhatChangesTheFilesCounts) {
  const TSweepRecord record =
      RecordOf({"--markets", "5,10", "--scale=1.1", "--out", "a.csv", "--jobs", "4"});
  // Other jobs, --resume, the other spelling of a value and of --out: the same sweep.
  EXPECT_EQ(SweepDifferences(record, Options({"--scale", "1.1", "--markets=5,10", "--out",
                                              "./a.csv", "--resume", "--jobs", "1"})),
            "");

  struct Case {
    std::vector<std::string> Args;
    std::string Says;
  };
  // Each case departs from the record's sweep in one option: another value, one left out, or one
  // added.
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

  TSweepRecord older = record;
  // The arguments stay the record's own, so only the program differs.
  older.Program = "tomvelar-batch 0.0";
  EXPECT_NE(SweepDifferences(older, Options(record.Args)).find("tomvelar-batch 0.0"),
            std::string::npos);
}

}  // namespace
