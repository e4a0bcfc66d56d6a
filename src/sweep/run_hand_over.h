#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>

/// How runs hand over their rows: in pieces of about `Piece` bytes, and a run
/// that is not yet to be written waits once it holds `Held` bytes.
struct TStreamLimits {
  std::size_t Piece = 1 << 16;
  std::size_t Held = 4 << 20;
};

/// What the writer gets from the run whose turn it is.
struct TRunPiece {
  std::uint64_t Run = 0;  ///< position of the run in the batch
  std::string Rows;       ///< rows made since the last piece
  bool Last = false;      ///< the run has ended; Cells and Error are its own
  std::string Cells;      ///< the run's grid rows
  std::string Error;      ///< why the run failed; empty when it did not
};

/// Passes runs from the threads that compute them to the one thread that
/// writes them, in the order of the runs whatever the number of threads.
/// Workers take runs, hand over rows as they make them and finish; the writer
/// takes the pieces of one run after another. The run whose turn it is
/// streams; a run ahead of it holds back once it has `Held` bytes waiting, and
/// no run starts more than `ahead` runs past the one being written, so memory
/// stays bounded however long the runs.
class TRunHandOver {
 public:
  /// Runs `first` to `end` - 1, written in that order.
  TRunHandOver(std::uint64_t first, std::uint64_t end, std::uint64_t ahead, TStreamLimits limits);

  /// Worker: the next run to compute, once it is near enough to the run being
  /// written; nothing when every run is taken or the hand-over has stopped.
  std::optional<std::uint64_t> TakeRun();
  /// Worker: hands over the rows of `run` (leaving `rows` empty) when they
  /// make a piece or the run is at its `last` tick, waiting while the run is
  /// ahead of its turn and holds enough. False when the hand-over has stopped.
  bool HandOver(std::uint64_t run, std::string& rows, bool last);
  /// Worker: `run` has ended, with its grid rows and its failure (if any).
  void Finish(std::uint64_t run, std::string cells, std::string error);

  /// Writer: what the run whose turn it is has handed over, waiting at most
  /// `wait`; nothing when it has handed over nothing new by then. After the
  /// run's last piece the next run's turn begins.
  std::optional<TRunPiece> NextPiece(std::chrono::milliseconds wait);
  /// True when every run has been written.
  bool AllWritten() const;
  /// Lets every waiting worker go: no run is taken or handed over after it.
  void Stop();

 private:
  // What a run has handed over and the writer has not taken yet.
  struct TSlot {
    std::string Rows;
    std::string Cells;
    std::string Error;
    bool Done = false;
  };

  const std::uint64_t End;
  const std::uint64_t Ahead;
  const TStreamLimits Limits;
  mutable std::mutex Mutex;
  std::condition_variable Changed;
  std::map<std::uint64_t, TSlot> Slots;
  std::uint64_t NextRun;  // the next run to take
  std::uint64_t Turn;     // the run being written
  bool Stopped = false;
  std::atomic<bool> Stopping{false};  // Stopped, to look at without the lock
};
