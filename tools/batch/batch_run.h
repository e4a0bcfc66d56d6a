#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>

#include "batch_options.h"

/// What one run gives: its rows of the tick output and of the grid output.
struct TRunOutput {
  std::string Rows;
  std::string Cells;
  std::string Error;  ///< why the run failed; empty when it did not
};

/// Sets up one run of a sweep with the window's own code, ticks it, and
/// collects its rows (and the grid and the picture when asked for). Adds one
/// to `work` for the setup and for every tick; gives up early when `stop` is set.
TRunOutput RunOne(const TBatchOptions& options, const TSweepRun& run,
                  std::atomic<std::uint64_t>& work, const std::atomic<bool>& stop);

/// Work units of one run, as RunOne counts them.
inline std::uint64_t WorkPerRun(const TBatchOptions& options) {
  return static_cast<std::uint64_t>(options.Ticks) + 1;
}

/// Called now and then on the calling thread with the work done and the
/// work in all.
using TProgress = std::function<void(std::uint64_t done, std::uint64_t total)>;

/// Runs the options' shard of the sweep, `options.Jobs` runs at a time, and
/// writes the headers and every run's rows in run order, whatever the number
/// of threads. `cells` receives the grids (nullptr: none asked for). Returns
/// the first failure, empty on success.
std::string RunBatch(const TBatchOptions& options, std::ostream& rows, std::ostream* cells,
                     const TProgress& progress = {});
