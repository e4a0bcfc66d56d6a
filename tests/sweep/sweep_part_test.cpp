#include "sweep_part.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>

#include "batch_run.h"

namespace {

TBatchOptions Options(const std::vector<std::string>& args) {
  TBatchArgs parsed = ParseBatchArgs(args);
  EXPECT_TRUE(parsed.Value) << parsed.Message;
  return parsed.Value.value_or(TBatchOptions{});
}

// Shard 1/3 of 8 runs (1, 4, 7) of 4 ticks, 3 or 5 markets.
TBatchOptions Shard(bool summary) {
  std::vector<std::string> args = {"--markets",   "3,5", "--scale", "1,1.2", "--runs",  "2",
                                   "--cell-size", "20",  "--ticks", "4",     "--shard", "1/3"};
  if (summary) args.push_back("--summary");
  return Options(args);
}

std::string RowsOf(const TBatchOptions& options) {
  std::ostringstream rows;
  EXPECT_EQ(RunBatch(options, {rows, nullptr, {}}).Value, TBatchEnd::Done);
  return rows.str();
}

TPartRows Read(const std::string& text, const TSweep* sweep = nullptr) {
  std::istringstream in(text);
  return ReadPartRows(in, sweep);
}

// The text up to the end of its `n`-th line (the header is line 1).
std::string Lines(const std::string& text, std::size_t n) {
  std::size_t end = 0;
  for (std::size_t i = 0; i < n; ++i) end = text.find('\n', end) + 1;
  return text.substr(0, end);
}

TEST(ReadPartRows, AWholeShardHoldsItsRunsWithTheirTicks) {
  for (bool summary : {false, true}) {
    const TBatchOptions options = Shard(summary);
    const std::string text = RowsOf(options);
    const TPartRows rows = Read(text, &options.Sweep);
    EXPECT_EQ(rows.Fault, "") << summary;
    EXPECT_EQ(rows.Header + "\n", text.substr(0, text.find('\n') + 1));
    EXPECT_EQ(rows.Runs.Count, 3u);
    EXPECT_EQ(rows.Runs.First, 1u);
    EXPECT_EQ(rows.Runs.Step, 3u);
    EXPECT_EQ(rows.FewestTicks, 4u);
    EXPECT_EQ(rows.MostTicks, 4u);
    EXPECT_EQ(rows.Bytes, text.size());
  }
}

// Where a part is cut decides what its rows alone can tell.
TEST(ReadPartRows, APartCutShortIsToldByItsRows) {
  // Runs 1, 4 and 7 on lines 2-13 (3 markets), 14-33 and 34-53 (5 markets).
  const std::string markets = RowsOf(Shard(false));
  const std::string summary = RowsOf(Shard(true));
  struct Case {
    std::string Text;
    std::string Fault;  // empty: read whole, though it may hold fewer runs or ticks
    std::uint64_t Runs;
    std::uint64_t FewestTicks;
  };
  const Case cases[] = {
      {markets.substr(0, markets.size() - 3), "line 53: it ends within a line: cut short", 0, 0},
      {summary.substr(0, 20), "line 1: it ends within its first line: cut short", 0, 0},
      {"", "it is empty", 0, 0},
      // Within a tick of per-market rows: the run stops within it.
      {Lines(markets, 40), "line 40: run 7 stops within tick 1: cut short", 0, 0},
      // At the end of a tick: the run is short of ticks.
      {Lines(markets, 43), "", 3, 2},
      {Lines(summary, 11), "", 3, 2},
      // At the end of a run: only the count of runs tells.
      {Lines(summary, 9), "", 2, 4},
      // Only the header: a shard with no runs.
      {Lines(summary, 1), "", 0, 0},
  };
  for (const Case& c : cases) {
    const TPartRows rows = Read(c.Text);
    EXPECT_EQ(rows.Fault, c.Fault) << c.Text;
    if (!c.Fault.empty()) continue;
    EXPECT_EQ(rows.Runs.Count, c.Runs) << c.Text;
    EXPECT_EQ(rows.FewestTicks, c.FewestTicks) << c.Text;
  }
}

// Rows of every K-th tick and the last: read with K, a run holds all its
// ticks; cut after a step, fewer; read as rows of every tick, they are refused.
TEST(ReadPartRows, RowsOfEveryKthTickCountTheTicksTheRunWentThrough) {
  std::vector<std::string> args = {"--markets", "3",       "--runs", "2",        "--ticks",
                                   "9",         "--every", "3",      "--summary"};
  const TBatchOptions options = Options(args);
  const std::string text = RowsOf(options);  // ticks 0, 3, 6, 8 of runs 0 and 1
  std::istringstream in(text);
  const TPartRows rows = ReadPartRows(in, &options.Sweep, nullptr, 3);
  EXPECT_EQ(rows.Fault, "");
  EXPECT_EQ(rows.FewestTicks, 9u);
  EXPECT_EQ(rows.MostTicks, 9u);
  std::istringstream cut(Lines(text, 8));  // run 1 up to tick 6
  EXPECT_EQ(ReadPartRows(cut, &options.Sweep, nullptr, 3).FewestTicks, 7u);
  EXPECT_EQ(Read(text, &options.Sweep).Fault,
            "line 3: run 0 should go on with tick 1: rows are missing or out of order");
}

TEST(ReadPartRows, RowsThatNoShardWritesAreRefused) {
  const TBatchOptions options = Shard(true);
  const std::string text = RowsOf(options);  // runs 1, 4, 7 on lines 2-5, 6-9, 10-13
  const std::string header = Lines(text, 1);
  const std::string run1 = Lines(text, 5).substr(header.size());
  const std::string swapped =  // ticks 1 and 2 of run 1
      Lines(text, 2) + Lines(text, 4).substr(Lines(text, 3).size()) +
      Lines(text, 3).substr(Lines(text, 2).size()) + text.substr(Lines(text, 4).size());
  // Runs 1 and 2 of a sweep are not the first runs of one shard (I and I+N with I < N).
  const std::string seeds = RowsOf(Options({"--seed", "0:2:1", "--summary", "--ticks", "1"}));
  // Run 1's first row, cut short by its last three fields, and with a run that is no number.
  const std::string row = Lines(text, 2).substr(header.size());
  const auto columns = std::count(header.begin(), header.end(), ',') + 1;
  std::string shortRow = row;
  for (int k = 0; k < 3; ++k) shortRow.erase(shortRow.rfind(','));
  struct Case {
    std::string Text;
    std::string Fault;
  };
  const Case cases[] = {
      {"tick,market,x,y,cells,price\n0,0,1,2,3,4\n", "line 1: it does not start with the header"},
      {"run,markets,cell_size,scale,travel_rate,prod_cost,seed,row,col,market\n",
       "line 1: it does not start with the header"},
      {header + shortRow + "\n", "line 2: it has " + std::to_string(columns - 3) +
                                     " fields, the header " + std::to_string(columns)},
      {header + "x" + row.substr(row.find(',')), "line 2: its run \"x\" is not a number"},
      {swapped, "line 3: run 1 should go on with tick 1: rows are missing or out of order"},
      {Lines(text, 9) + run1, "line 10: run 1 follows run 4, where run 7 belongs"},
      {Lines(seeds, 1) + seeds.substr(seeds.find("\n1,") + 1),
       "line 3: run 2 follows run 1: those are not the first runs of a shard"},
  };
  for (const Case& c : cases) {
    const std::string fault = Read(c.Text).Fault;
    EXPECT_EQ(fault.rfind(c.Fault, 0), 0u) << c.Text << fault;
  }

  // With the sweep its record names, each run must be that run of the sweep.
  const TBatchOptions other =
      Options({"--markets", "3,5", "--scale", "1,1.2", "--runs", "2", "--seed", "5", "--cell-size",
               "20", "--ticks", "4", "--shard", "1/3", "--summary"});
  EXPECT_EQ(Read(text, &other.Sweep).Fault, "line 2: run 1 is not that run of the recorded sweep");
}

}  // namespace
