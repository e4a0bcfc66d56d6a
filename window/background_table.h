#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "batch_options.h"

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
  /// Asks the write to stop soon; it then fails with "cancelled".
  void Cancel() { Cancelled.store(true); }
  /// Why the write failed, naming the file; empty when it succeeded (or runs).
  std::string Error() const;
  const std::string& Path() const { return File; }

 private:
  void Write();

  const TBatchOptions Options;
  const std::string File;
  const std::uint64_t WorkTotal;
  std::atomic<std::uint64_t> WorkDone{0};
  std::atomic<bool> Cancelled{false};
  std::atomic<bool> Over{false};
  mutable std::mutex Guard;  ///< over Failure
  std::string Failure;
  std::jthread Worker;  ///< last: it starts once everything else is there
};
