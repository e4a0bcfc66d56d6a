#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "outcome_map.h"

/// The runs of an outcome map, computed on threads in the background: each
/// thread takes the next run not yet taken, ticks it until it settles and
/// hands its outcome over. The window takes what is done whenever it draws;
/// Cancel stops every thread after the run it is on.
class TMapRunner {
 public:
  /// Starts computing `map` on `jobs` threads (0: one per processor).
  TMapRunner(TOutcomeMap map, unsigned jobs);
  /// Cancels and waits for the threads.
  ~TMapRunner();
  TMapRunner(const TMapRunner&) = delete;
  TMapRunner& operator=(const TMapRunner&) = delete;

  const TOutcomeMap& Map() const { return Outcomes; }
  /// Outcomes handed over since the last call, by run.
  std::vector<std::pair<std::uint64_t, TRunOutcome>> Take();
  /// Runs done so far.
  std::uint64_t Done() const { return Finished.load(); }
  /// Why a run failed, if one did (the map then stops).
  std::optional<std::string> Failure() const;
  /// Stops the threads after the runs they are on.
  void Cancel();
  bool Cancelled() const { return Stop.load(); }
  /// Whether every thread has stopped (every run it took handed over).
  bool Idle() const { return Working.load() == 0; }

 private:
  void Work();

  const TOutcomeMap Outcomes;
  std::atomic<std::uint64_t> Next{0};
  std::atomic<std::uint64_t> Finished{0};
  std::atomic<bool> Stop{false};
  std::atomic<unsigned> Working{0};
  mutable std::mutex Lock;
  std::vector<std::pair<std::uint64_t, TRunOutcome>> Handed;
  std::optional<std::string> Failed;
  std::vector<std::jthread> Threads;
};
