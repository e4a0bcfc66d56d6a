#include "run_memory.h"

#include <gtest/gtest.h>

namespace {

constexpr std::uint64_t kGB = 1000000000;

TEST(RunMemory, GrowsWithTheAreaTheGridAndTheMarkets) {
  const auto memory = [](const std::vector<std::string>& args) {
    const TBatchArgs parsed = ParseBatchArgs(args);
    EXPECT_TRUE(parsed.Value) << parsed.Message;
    return RunMemory(parsed.Value.value_or(TBatchOptions{}));
  };
  const std::uint64_t small = memory({});
  EXPECT_LT(small, 20'000'000u);
  // 8192 x 8192 pixels and a million cells took about 0.7 GB a run.
  const std::uint64_t big = memory({"--width", "8192", "--height", "8192", "--cell-size", "8"});
  EXPECT_GT(big, 7 * kGB / 10);
  EXPECT_LT(big, 9 * kGB / 10);
  // The largest grid and market count of a sweep count.
  EXPECT_GT(memory({"--cell-size", "6,1"}), memory({"--cell-size", "6"}));
  EXPECT_GT(memory({"--markets", "10,65535"}), memory({"--markets", "10"}));
}

TEST(RunMemory, TablesTakeMemoryByRowAndField) {
  const auto memory = [](const std::vector<std::string>& args) {
    const TBatchArgs parsed = ParseBatchArgs(args);
    EXPECT_TRUE(parsed.Value) << parsed.Message;
    return TableMemory(parsed.Value.value_or(TBatchOptions{}));
  };
  EXPECT_EQ(memory({}), 100u * 10 * 6 * 8);  // ticks, markets, fields, bytes a field
  EXPECT_EQ(memory({"--summary"}), 100u * 5 * 8);
  EXPECT_EQ(memory({"--summary", "--ticks", "10", "--every", "4"}), 4u * 5 * 8);  // 0, 4, 8, 9
  // Two runs of 10 and 30 markets, with the sweep's columns (the run and its settings).
  const std::uint64_t sweepColumns = 1 + kSweptSettings.size();
  EXPECT_EQ(memory({"--markets", "10,30", "--ticks", "10"}), 10u * 40 * (sweepColumns + 6) * 8);
  EXPECT_EQ(memory({"--markets", "65535", "--ticks", "2147483647", "--runs", "2147483647"}),
            UINT64_MAX);
}

TEST(RunMemory, AvailableMemoryIsTheLeastOfSystemAndControlGroup) {
  const char* meminfo = "MemTotal:       24000000 kB\nMemAvailable:    2000000 kB\n";
  EXPECT_EQ(AvailableMemory(meminfo, "", ""), 2048000000u);
  EXPECT_EQ(AvailableMemory(meminfo, "max\n", "100\n"), 2048000000u);
  EXPECT_EQ(AvailableMemory(meminfo, "1000000000\n", "400000000\n"), 600000000u);
  EXPECT_EQ(AvailableMemory(meminfo, "1000\n", "2000\n"), 0u);
  EXPECT_EQ(AvailableMemory("", "", ""), std::nullopt);
}

TEST(RunMemory, FewerRunsGoAtATimeWhenMemoryIsShort) {
  struct Case {
    unsigned Wanted;
    std::uint64_t PerRun;
    std::optional<std::uint64_t> Available;
    unsigned Jobs;
  };
  const Case cases[] = {
      {8, 700'000'000, 24 * kGB, 8},      // fits
      {8, 700'000'000, 3 * kGB, 3},       // 2.7 GB of it for runs
      {8, 700'000'000, kGB / 2, 1},       // not even one: one all the same
      {8, 700'000'000, std::nullopt, 8},  // unknown: as asked
  };
  for (const Case& c : cases) {
    const TJobsChoice choice = JobsThatFit(c.Wanted, c.PerRun, c.Available);
    EXPECT_EQ(choice.Jobs, c.Jobs) << c.PerRun;
    EXPECT_EQ(choice.Note.empty(), c.Jobs == c.Wanted) << choice.Note;
  }
  EXPECT_EQ(JobsThatFit(8, 700'000'000, 3 * kGB).Note,
            "8 runs at a time would need about 5.6 GB of memory, and 3.0 GB is available; "
            "running 3 at a time");
}

}  // namespace
