#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>

#include "batch_options.h"
#include "batch_run.h"

/// Writes the per-tick table of a run to a file in the background: the batch
/// runner's own code on a thread of its own, so the window goes on ticking
/// and answering while it works. The file appears under its name only when
/// it is complete; a failed or cancelled write leaves nothing behind.
class TBackgroundTable {
 public:
  /// Starts writing what tomvelar-batch would write for `options` to `path`.
  TBackgroundTable(TBatchOptions options, std::string path);
  /// Cancels the write if it still runs, and waits for its thread.
  ~TBackgroundTable();
  TBackgroundTable(const TBackgroundTable&) = delete;
  TBackgroundTable& operator=(const TBackgroundTable&) = delete;

  /// Work done so far and in all (a run's setup and each of its ticks).
  std::uint64_t Done() const { return WorkDone.load(); }
  std::uint64_t Total() const { return WorkTotal; }
  /// True once the file is written or the write has failed.
  bool Finished() const { return Over.load(); }
  /// Asks the write to stop soon; it then ends as Stopped, writing nothing.
  void Cancel() { Stop.request_stop(); }
  /// How the write ended (once Finished), or why it failed, naming the file.
  TBatchOutcome Result() const;
  const std::string& Path() const { return File; }

 private:
  void Write();

  const TBatchOptions Options;
  const std::string File;
  const std::uint64_t WorkTotal;
  std::atomic<std::uint64_t> WorkDone{0};
  std::stop_source Stop;
  std::atomic<bool> Over{false};
  mutable std::mutex Guard;  ///< over Outcome
  TBatchOutcome Outcome;
  std::jthread Worker;  ///< last: it starts once everything else is there
};
