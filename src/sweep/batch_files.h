#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "batch_options.h"
#include "batch_run.h"
#include "output_file.h"
#include "sweep_record.h"

/// The files one call of tomvelar-batch writes: the rows (--out), the grids
/// (--cells) and, for a sweep written to a file, the sweep's record beside
/// it. Such a sweep keeps its unfinished files when it fails or is stopped,
/// and records now and then (at most once a second) how many runs they hold
/// completely, after making sure those runs are on disk; --resume takes them
/// over and goes on from there.
class TBatchFiles {
 public:
  /// Opens every output before the first run (and makes the first picture
  /// to come), so that a name that cannot be written stops the call at once,
  /// leaving no file behind. With --resume, takes over what an
  /// interrupted sweep of the same arguments left, or starts from nothing
  /// when nothing is left (saying so in `notes`). The reason, naming the
  /// option, when an output cannot be opened (refused) or written (failed),
  /// or the sweep found was started with other arguments.
  static TResult<std::unique_ptr<TBatchFiles>> Open(const TBatchOptions& options,
                                                    std::vector<std::string>& notes);

  /// Runs of the shard that the files already hold.
  std::uint64_t RunsTakenOver() const { return First; }
  /// True when the sweep taken over had written every run: nothing is left to do.
  bool Finished() const { return AllDone; }
  /// Where RunBatch writes.
  TBatchTables Tables();
  /// Records progress and gives the files their names; the file and the
  /// reason when that fails.
  TOutcome Commit();
  /// After a batch failed with `error`: records the runs that are complete,
  /// and returns the message to show (a failed write names its file and the
  /// reason), with what --resume would take over.
  std::string Abandon(const std::string& error);

 private:
  // Where the files end after a number of whole runs.
  struct TBoundary {
    std::uint64_t Runs = 0;
    std::uint64_t OutBytes = 0;
    std::uint64_t OutHash = 0;
    std::uint64_t CellsBytes = 0;
    std::uint64_t CellsHash = 0;
  };

  explicit TBatchFiles(const TBatchOptions& options);
  TOutcome TakeOver(const TSweepRecord& record, std::vector<std::string>& notes);
  TOutcome OpenFresh();
  TBoundary Boundary(std::uint64_t runs) const;
  TOutcome RunsWritten(std::uint64_t runs);
  TOutcome Record(const TBoundary& whole);

  const TBatchOptions& Options;
  std::uint64_t Count = 0;  // runs of the shard
  std::unique_ptr<TOutputFile> Rows;
  std::unique_ptr<TOutputFile> Cells;
  std::string RecordPath;  // empty: no record kept
  TSweepRecord Progress;
  std::uint64_t First = 0;
  std::optional<TBoundary> LastWhole;  // after the last run written whole
  bool AllDone = false;
  std::chrono::steady_clock::time_point LastRecord;
};

/// Writes the options' sweep, or its shard, into its files, as
/// tomvelar-batch does: opens them (taking over what --resume finds), runs
/// what is left some runs at a time (as many as --jobs asks, or the
/// processors this process may use, and memory allows), and gives the files
/// their names. Tells `note` what the user should know as it comes. A batch
/// that fails or is stopped keeps what is whole for --resume, and its
/// message says so; a failed open is refused or failed as it was.
TBatchOutcome WriteSweep(const TBatchOptions& options,
                         const std::function<void(const std::string&)>& note,
                         const TProgress& progress = {}, std::stop_token stop = {});

/// Which of a sweep's files two sweeps must write alike.
enum class TSameFiles {
  All,   ///< rows, grids and pictures, of the same shard (a resume)
  Rows,  ///< the rows of any shard (parts of one merge)
};

/// How the arguments of two sweeps differ in the files they write: for each
/// option that differs, its name, its value in `a` and `aLabel`, its value
/// in `b` and `bLabel` ("--scale 1.1 then, 1.2 now"), joined by "; "; empty
/// when none does. Values count as the runs take them, however they were
/// written; options that only say how a sweep runs and --out do not count;
/// the run files of --schedule count by the rows they hold, not by their
/// names.
std::string ArgumentDifferences(const TBatchOptions& a, const std::string& aLabel,
                                const TBatchOptions& b, const std::string& bLabel, TSameFiles same);

/// How the arguments of a recorded sweep differ from `options`, as a message;
/// empty when they ask for the same files. Options that only say how the
/// sweep runs (--jobs, --resume) and the spelling of --out may differ.
std::string SweepDifferences(const TSweepRecord& record, const TBatchOptions& options);
