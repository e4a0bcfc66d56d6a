#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <stop_token>
#include <string>
#include <variant>
#include <vector>

#include "batch_options.h"
#include "batch_run.h"
#include "market_stats.h"
#include "measures.h"
#include "settling.h"

// A sweep's rows held as columns of numbers in memory, filled straight from
// the runs (the Python module's run()): the rows the batch runner writes as
// CSV, the same numbers, with no text in between.

/// A column of the table: its name, as the CSV header has it, and whether it
/// holds reals (the prices, shares and real settings, whatever their values)
/// or whole numbers.
struct TTableColumn {
  std::string Name;
  bool Real = false;
};

/// The columns of the rows the options' runs make, in the batch runner's
/// order: an outcome table's (one row per run) with --outcomes.
std::vector<TTableColumn> TableColumns(const TBatchOptions& options);

/// The columns of one run's summary rows: tick, then each measure.
std::vector<TTableColumn> SummaryColumns();

/// A summary row's values: the tick, then each measure.
using TSummaryValues = std::array<double, 1 + kMeasureCount>;

/// A tick's summary row as the table holds it, in SummaryColumns' order; the
/// measures of the cells NaN where there are none (the CSV leaves them
/// empty).
TSummaryValues SummaryRow(std::uint32_t tick, const TTickSummary& summary);

/// Where the rows of each run of the options' shard begin in the table, and
/// last the number of rows in all: per run, the ticks that write rows times
/// the run's markets (one with a summary), one row for an outcome. A run that
/// cannot be set up has none. With `settled` (each run's outcome, until
/// settled), a run has the ticks it settled in.
std::vector<std::uint64_t> TableRowStarts(const TBatchOptions& options,
                                          std::span<const TRunOutcome> settled = {});

/// Where a column's values go: room for every row of the table.
using TColumnValues = std::variant<double*, std::int64_t*>;

/// Runs the options' shard, some runs at a time, and writes each run's rows
/// into `columns` (one per TableColumns entry, of the type it names, each
/// `starts.back()` long) at the place `starts` (TableRowStarts) gives it, so
/// that the table does not depend on the number of threads. Shares of no cells are NaN, where the
/// CSV leaves them empty. A stop through `stop` (or asked for by the progress report) ends it after
/// the ticks under way, with the table in part.
/// With `settled` (SweepOutcomes), each run runs the ticks it settled in.
TBatchOutcome FillTable(const TBatchOptions& options, const std::vector<std::uint64_t>& starts,
                        std::span<const TColumnValues> columns, const TBatchPlan& plan = {},
                        std::stop_token stop = {}, std::span<const TRunOutcome> settled = {});

/// Each run's outcome, by its place in the options' shard: ticked until it
/// settles (at most the options' ticks), some runs at a time, drawing nothing.
TBatchOutcome SweepOutcomes(const TBatchOptions& options, std::vector<TRunOutcome>& outcomes,
                            const TBatchPlan& plan = {}, std::stop_token stop = {});
/// The outcome table (TableColumns of options with --outcomes): a row per
/// run of `outcomes`, as the batch runner writes them, NaN where its CSV
/// leaves a field empty.
void FillOutcomeTable(const TBatchOptions& options, std::span<const TRunOutcome> outcomes,
                      std::span<const TColumnValues> columns);
