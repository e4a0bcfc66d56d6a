#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>

#include "batch_options.h"
#include "scenario.h"

/// Called after every tick with the rows a run has made so far, and once more
/// with `last` set at its end. Takes them (leaving `rows` empty) when it likes,
/// and always when `last`; false when the run should give up.
using TRowsSink = std::function<bool(std::string& rows, bool last)>;

/// The world a run of the sweep sets up.
TScenario ScenarioOf(const TBatchOptions& options, const TSweepRun& run);

/// Sets up one run of a sweep with the window's own code and ticks it. Its
/// rows go to `sink` in pieces as they are made; the grid after the last tick
/// goes to `cells` (when asked for), the picture to its file (when asked for).
/// Adds one to `work` for the setup and for every tick. Returns why the run
/// failed, empty when it did not.
std::string RunOne(const TBatchOptions& options, const TSweepRun& run, const TRowsSink& sink,
                   std::string& cells, std::atomic<std::uint64_t>& work);

/// Work units of one run, as RunOne counts them.
inline std::uint64_t WorkPerRun(const TBatchOptions& options) {
  return static_cast<std::uint64_t>(options.Ticks) + 1;
}

/// Called now and then on the calling thread with the work done and the
/// work in all.
using TProgress = std::function<void(std::uint64_t done, std::uint64_t total)>;

/// How runs hand over their rows: in pieces of about `Piece` bytes, and a run
/// that is not yet to be written waits once it holds `Held` bytes.
struct TStreamLimits {
  std::size_t Piece = 1 << 16;
  std::size_t Held = 4 << 20;
};

/// Runs the options' shard of the sweep, `options.Jobs` runs at a time, and
/// writes the headers and every run's rows in run order, whatever the number
/// of threads. The run whose turn it is streams; runs ahead of it hold back
/// once they have `limits.Held` bytes waiting. `cells` receives the grids
/// (nullptr: none asked for). Returns the first failure, empty on success.
std::string RunBatch(const TBatchOptions& options, std::ostream& rows, std::ostream* cells,
                     const TProgress& progress = {}, const TStreamLimits& limits = {});
