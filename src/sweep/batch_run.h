#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <ostream>
#include <stop_token>
#include <string>

#include "batch_options.h"
#include "run_hand_over.h"

/// Called after every tick with the rows a run has made so far, and once more
/// with `last` set at its end. Takes them (leaving `rows` empty) when it likes,
/// and always when `last`; false when the run should give up.
using TRowsSink = std::function<bool(std::string& rows, bool last)>;

/// Sets up one run of a sweep with the world's own code and ticks it,
/// drawing nothing. Its rows go to `sink` in pieces as they are made; the
/// grid after the last tick goes to `cells` (when asked for), the picture,
/// drawn then, to its file (when asked for). Adds one to `work` for the setup
/// and for every tick. The reason when the run failed.
TOutcome RunOne(const TBatchOptions& options, const TSweepRun& run, const TRowsSink& sink,
                std::string& cells, std::atomic<std::uint64_t>& work);

/// Work units of one run, as RunOne counts them.
inline std::uint64_t WorkPerRun(const TBatchOptions& options) {
  return static_cast<std::uint64_t>(options.Ticks) + 1;
}

/// Called now and then on the calling thread with the work done and the
/// work in all. It may ask the batch to stop (through its stop source).
using TProgress = std::function<void(std::uint64_t done, std::uint64_t total)>;

/// Where a batch writes: the tables as streams, and a call after each run
/// whose rows and grid are all written, with the number of the batch's runs
/// written so far (runs taken over included). A failure of that call stops
/// the batch with it.
struct TBatchTables {
  std::ostream& Rows;
  std::ostream* Cells = nullptr;  ///< nullptr: no grids asked for
  std::function<TOutcome(std::uint64_t runsWritten)> RunsWritten;
};

/// How a batch goes about its runs.
struct TBatchPlan {
  /// Runs of the shard already in the tables (taken over from an interrupted
  /// sweep): the batch goes on after them, without the headers.
  std::uint64_t First = 0;
  unsigned Jobs = 0;  ///< runs at a time; 0: as the options say
  TProgress Progress;
  TStreamLimits Limits;
};

/// How a batch ended when it did not fail.
enum class TBatchEnd {
  Done,     ///< every run written
  Stopped,  ///< asked to stop: what was written stays, its last run perhaps in part
};

/// How a batch ended, or why it failed (a run or a write, named).
using TBatchOutcome = TResult<TBatchEnd>;

/// Runs the options' shard of the sweep from `plan.First` on, some runs at a
/// time, and writes the headers and every run's rows in run order, whatever
/// the number of threads. A stop asked for through `stop` (from any thread,
/// or from the progress report) ends it after the run pieces under way.
TBatchOutcome RunBatch(const TBatchOptions& options, const TBatchTables& tables,
                       const TBatchPlan& plan = {}, std::stop_token stop = {});
