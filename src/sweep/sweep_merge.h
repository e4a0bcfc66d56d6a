#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "result.h"

/// The parts of one sharded sweep, checked to hold every run of the sweep
/// once and completely, and where each run is.
struct TMergePlan {
  std::string Header;        ///< the first line of every part, with its line break
  std::uint64_t Runs = 0;    ///< runs of the sweep
  std::uint64_t Shards = 1;  ///< run r is in the part of shard r mod Shards
  std::uint64_t Ticks = 0;   ///< of every run; a run of none has no rows
  bool ByRun = false;        ///< an outcome table: one row per run, whatever its ticks
  /// A part as it was read and checked.
  struct TPart {
    std::string Path;
    std::uint64_t Bytes = 0;  ///< its size
    std::uint64_t Hash = 0;   ///< the hash of its bytes (TChecksum)
  };
  /// The part of each shard that holds runs (the first min(Shards, Runs)).
  std::vector<TPart> ByShard;
  /// What the user should know of the merge: parts taken without a record.
  std::vector<std::string> Notes;
};

/// Reads every part through, a line at a time, and checks that together they
/// are the output of one sweep: the same first line; where a part has its
/// shard's record, the same arguments but for --shard, the shard finished
/// and the file as the shard left it; every run in exactly one part, and
/// every run whole. Without a record a part is known by its rows: the run
/// column tells its shard, and its runs must hold as many ticks as the
/// others (markets 0 to the run's count in each, with per-market rows) and,
/// when other parts have records, be the runs of their sweep.
/// The reason, naming the missing or repeated runs or shards and the parts
/// involved, when the parts cannot be merged.
TResult<TMergePlan> PlanMerge(const std::vector<std::string>& parts);

/// Writes the plan's header and every run's rows in run order, reading the
/// parts again a line at a time, and checks that every part held the bytes
/// it held when it was planned; the reason when that failed (a part changed
/// since it was checked).
TOutcome WriteMerge(const TMergePlan& plan, std::ostream& out);

/// How a merge ended: written, with notes for the user; refused when the
/// parts cannot be merged or the output cannot be opened; failed when
/// writing failed.
using TMergeOutcome = TResult<std::vector<std::string>>;

/// Merges the parts into the file `out` ("-": standard output) when they
/// pass PlanMerge, through TOutputFile (a temporary name, renamed when
/// complete); writes nothing when they do not. An output that is one of the
/// parts or their records is refused.
TMergeOutcome MergeSweepParts(const std::vector<std::string>& parts, const std::string& out);
