/*
 * Computes a map's runs on worker threads that share one counter: each takes the next number, runs
 * it outside the lock and stores the outcome under it until Take empties the list. The first
 * failure stops the rest after their current runs.
 */
#include "map_runner.h"

#include <algorithm>

#include "processors.h"

TMapRunner::TMapRunner(TOutcomeMap map, unsigned jobs) : Outcomes(std::move(map)) {
  if (jobs == 0) jobs = platform::UsableProcessors();
  jobs = static_cast<unsigned>(std::clamp<std::uint64_t>(Outcomes.Runs(), 1, jobs));
  // Set before the first thread starts, so Idle cannot read zero while threads are still to come.
  Working.store(jobs);
  for (unsigned j = 0; j < jobs; ++j)
    Threads.emplace_back([this] {
      Work();
      Working.fetch_sub(1);
    });
}

TMapRunner::~TMapRunner() {
  Cancel();
  Threads.clear();  // joins
}

void TMapRunner::Work() {
  for (std::uint64_t run; !Stop.load() && (run = Next.fetch_add(1)) < Outcomes.Runs();) {
    TResult<TRunOutcome> outcome = Outcomes.Run(run);
    const std::lock_guard hold(Lock);
    if (!outcome) {
      if (!Failed) Failed = "run " + std::to_string(run) + ": " + outcome.Message;
      Stop.store(true);
      return;
    }
    Handed.emplace_back(run, std::move(*outcome.Value));
    Finished.fetch_add(1);
  }
}

std::vector<std::pair<std::uint64_t, TRunOutcome>> TMapRunner::Take() {
  const std::lock_guard hold(Lock);
  return std::exchange(Handed, {});
}

std::optional<std::string> TMapRunner::Failure() const {
  const std::lock_guard hold(Lock);
  return Failed;
}

void TMapRunner::Cancel() { Stop.store(true); }
