/*
 * Checks that FillTable and FillOutcomeTable put into column arrays the same data that RunBatch
 * writes as CSV text. TTable sizes its columns from the options, hands the fill functions pointers
 * into them, and turns the result back into CSV, so one string comparison covers header, row order
 * and every value. For runs until settled, SweepOutcomes has to come first, because its outcomes
 * decide how many rows the table needs. Further tests cover the type of each column and a stop
 * requested during a fill.
 */
#include "sweep_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "run_csv.h"

namespace {

TBatchOptions Options(const std::vector<std::string>& args) {
  // EXPECT rather than ASSERT, as gtest's fatal checks need a function returning void; value_or
  // then keeps a refused argument list from reading an empty optional.
  TBatchArgs parsed = ParseBatchArgs(args);
  EXPECT_TRUE(parsed.Value) << parsed.Message;
  return parsed.Value.value_or(TBatchOptions{});
}

std::string BatchRows(const TBatchOptions& options) {
  std::ostringstream rows;
  EXPECT_EQ(RunBatch(options, {rows, nullptr, {}}).Value, TBatchEnd::Done);
  return rows.str();
}

// A table in memory, as the Python module holds it.
struct TTable {
  std::vector<TTableColumn> Columns;
  // Reals and Wholes are both indexed by column, and for each column just one of them is filled;
  // the other entry stays empty.
  std::vector<std::vector<double>> Reals;
  std::vector<std::vector<std::int64_t>> Wholes;
  std::vector<TColumnValues> Values;
  // Must stay declared before Rows, which is initialised from its last element, the total number
  // of rows.
  std::vector<std::uint64_t> Starts;
  std::uint64_t Rows = 0;

  explicit TTable(const TBatchOptions& options, std::span<const TRunOutcome> settled = {})
      : Columns(TableColumns(options)),
        Starts(TableRowStarts(options, settled)),
        Rows(Starts.back()) {
    // Each column gets its full size before its pointer goes into Values; resizing one later could
    // leave that pointer dangling. A copied TTable would still point into the original's columns.
    Reals.resize(Columns.size());
    Wholes.resize(Columns.size());
    for (std::size_t c = 0; c < Columns.size(); ++c) {
      if (Columns[c].Real) {
        // The -1 marks cells that a fill leaves untouched, so that they show up in the comparison
        // instead of passing for a zero or a missing value.
        Reals[c].assign(Rows, -1.0);
        Values.emplace_back(Reals[c].data());
      } else {
        Wholes[c].assign(Rows, -1);
        Values.emplace_back(Wholes[c].data());
      }
    }
  }

  // The table as the batch runner writes it: NaN as an empty field.
  std::string Csv() const {
    std::string text;
    for (std::size_t c = 0; c < Columns.size(); ++c)
      text += Columns[c].Name + (c + 1 < Columns.size() ? "," : "\n");
    for (std::uint64_t r = 0; r < Rows; ++r)
      for (std::size_t c = 0; c < Columns.size(); ++c) {
        // Where a run settled is a tick, held as a real for its NaN.
        const bool tick = Columns[c].Name == "settled_at" || Columns[c].Name == "period";
        // The cast below picks the integer form of AppendCsvField for ticks. A NaN matches no
        // branch and adds nothing, but its separator still follows: 3, NaN, 4 becomes "3,,4".
        if (!Columns[c].Real)
          AppendCsvField(text, Wholes[c][r]);
        else if (tick && !std::isnan(Reals[c][r]))
          AppendCsvField(text, static_cast<std::int64_t>(Reals[c][r]));
        else if (!std::isnan(Reals[c][r]))
          AppendCsvField(text, Reals[c][r]);
        text += c + 1 < Columns.size() ? "," : "\n";
      }
    return text;
  }
};

// The columns hold the batch runner's rows, number for number, in run order
// whatever the number of threads.
TEST(FillTable, HoldsTheBatchRunnersRowsAsNumbers) {
  // The second case keeps ticks 0, 4 and 8 of three seeds, 9 rows in all. The sharded one has only
  // runs 1 and 3 for its three jobs.
  const std::vector<std::vector<std::string>> cases = {
      {"--markets", "3,7", "--scale", "0.98,1.2", "--runs", "2", "--ticks", "6"},
      {"--markets", "5", "--summary", "--ticks", "9", "--every", "4", "--seed", "9:11:1"},
      {"--markets", "4", "--scale", "1", "--prod-cost", "100,200", "--ticks", "3"},
      // A grid without cells: its shares are missing values.
      {"--cell-size", "30", "--width", "20", "--height", "20", "--summary", "--ticks", "2"},
      {"--markets", "6", "--runs", "5", "--shard", "1/2", "--ticks", "4", "--jobs", "3"},
      {"--markets", "6", "--ticks", "0", "--runs", "2"},
  };
  for (const auto& args : cases) {
    std::string call;
    for (const std::string& arg : args) call += arg + " ";
    const TBatchOptions options = Options(args);
    TTable table(options);
    const TBatchOutcome outcome = FillTable(options, table.Starts, table.Values);
    EXPECT_EQ(outcome.Value, TBatchEnd::Done) << call << outcome.Message;
    EXPECT_EQ(table.Csv(), BatchRows(options)) << call;
  }
}

// Where each run ends up, on several threads: the batch runner's outcome
// table, and the rows of runs until settled, each run's ticks as it settled.
TEST(FillTable, HoldsTheOutcomesAndTheRowsUntilSettled) {
  const std::vector<std::vector<std::string>> cases = {
      {"--markets", "12", "--cell-size", "8", "--scale", "0.98,1,1.3", "--runs", "3", "--ticks",
       "400", "--jobs", "3"},
      {"--markets", "20", "--cell-size", "6", "--seed", "2", "--scale", "0.98", "--ticks", "3"},
      {"--cell-size", "808", "--markets", "3,4", "--ticks", "50", "--jobs", "2"},
  };
  for (const auto& args : cases) {
    std::string call;
    for (const std::string& arg : args) call += arg + " ";
    std::vector<std::string> outcomeArgs = args;
    outcomeArgs.insert(outcomeArgs.end(), {"--until-settled", "--outcomes", "-"});
    const TBatchOptions outcomes = Options(outcomeArgs);
    std::vector<TRunOutcome> settled;
    // ASSERT, since both tables below are built from these outcomes.
    ASSERT_EQ(SweepOutcomes(outcomes, settled).Value, TBatchEnd::Done) << call;
    TTable table(outcomes);
    FillOutcomeTable(outcomes, settled, table.Values);
    EXPECT_EQ(table.Csv(), BatchRows(outcomes)) << call;

    std::vector<std::string> rowArgs = args;
    rowArgs.insert(rowArgs.end(), {"--until-settled", "--summary", "--every", "5"});
    const TBatchOptions rows = Options(rowArgs);
    // The same outcomes go to the constructor and to FillTable, so that the row starts agree with
    // the rows written.
    TTable until(rows, settled);
    ASSERT_EQ(FillTable(rows, until.Starts, until.Values, {}, {}, settled).Value, TBatchEnd::Done)
        << call;
    EXPECT_EQ(until.Csv(), BatchRows(rows)) << call;
  }
}

// Scales 1 and 2 are whole numbers, yet their column must be real; prod_cost must not be.
TEST(FillTable, ColumnsAreRealOrWholeWhateverTheirValues) {
  const TBatchOptions options = Options({"--scale", "1,2", "--prod-cost", "100", "--summary"});
  std::string reals;
  for (const TTableColumn& column : TableColumns(options))
    if (column.Real) reals += column.Name + " ";
  EXPECT_EQ(reals, "scale travel_rate largest_share hhi mean_price ");
}

TEST(FillTable, AStopEndsIt) {
  // Runs far longer than the stop takes to come, in a small table.
  const TBatchOptions options = Options(
      {"--markets", "20", "--runs", "50", "--ticks", "100000", "--summary", "--every", "1000"});
  // Each run keeps ticks 0, 1000 and so on to 99000, plus the last, 99999: 101 rows, or 5050 for
  // 50 runs.
  TTable stopped(options);
  std::stop_source stop;
  TBatchPlan plan;
  int reports = 0;
  plan.Progress = [&](std::uint64_t done, std::uint64_t total) {
    EXPECT_LE(done, total);
    // Stops at the second report, so the fill is already under way; one that ran to its end would
    // return Done and fail the test.
    if (++reports == 2) stop.request_stop();
  };
  EXPECT_EQ(FillTable(options, stopped.Starts, stopped.Values, plan, stop.get_token()).Value,
            TBatchEnd::Stopped);
}

}  // namespace
