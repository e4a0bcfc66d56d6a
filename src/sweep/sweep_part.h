#pragma once

#include <cstdint>
#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "batch_options.h"
#include "sweep.h"
#include "sweep_record.h"

/// The runs a part holds, in the order of its rows.
struct TPartRuns {
  std::uint64_t Count = 0;  ///< runs in the part
  std::uint64_t First = 0;  ///< its first run (when Count > 0)
  std::uint64_t Step = 0;   ///< from one run to the next (when Count > 1)

  /// Its last run (when Count > 0).
  std::uint64_t Last() const { return First + (Count - 1) * Step; }
};

/// What the rows of a sweep's output say about it, read through once with
/// one line in memory. A sweep's rows start with its run column; a shard
/// I/N holds runs I, I+N, I+2N, ... in that order. Each run has the same
/// number of ticks, counted from 0, and rows of the ticks 0, every,
/// 2 every, ... and of its last tick (--every): one row each with
/// --summary, else one row per market of the run (its markets column),
/// markets counted from 0. An outcome table (--outcomes) has one row per
/// run, its ticks in its ticks column.
struct TPartRows {
  std::string Header;                     ///< the first line, without its line break
  TTableKind Kind = TTableKind::Markets;  ///< as the header says
  TPartRuns Runs;
  std::uint64_t Bytes = 0;  ///< read
  std::uint64_t Hash = 0;   ///< of the bytes read (TChecksum), when they are a shard's rows
  /// The step between the ticks with rows (--every): given, or the second
  /// tick of the first run; 0 when no run has more than one tick.
  std::uint64_t Every = 0;
  /// The fewest ticks a run holds, a run that holds that few, and the most.
  std::uint64_t FewestTicks = 0;
  std::uint64_t ShortRun = 0;
  std::uint64_t MostTicks = 0;
  /// Why the rows cannot be a shard's, naming the line; empty when they can.
  std::string Fault;
};

/// The longest line a sweep's output can have: longer than any of its rows.
constexpr std::size_t kMostRowBytes = 4096;

/// What reading a line of a sweep's output gave.
enum class TRowLine { Line, Cut, End, TooLong, Failed };

/// Reads the next line of a sweep's output into `line` (without its break),
/// holding at most kMostRowBytes of it; Cut for a last line without its
/// break. Never throws.
TRowLine ReadRowLine(std::istream& in, std::string& line);

/// The header line of a sweep's rows, without its line break.
std::string SweepHeaderLine(TTableKind kind);

/// Reads a sweep's rows, written for every `every`-th tick (0: as the first
/// run's rows show). With `sweep`, each run's leading columns must be those
/// of that run of `sweep`; without, each must be a run's as a sweep writes
/// it. Every field must be as a sweep writes it: a row that no sweep can
/// have is refused with its line number. Collects each run's leading
/// columns in `leads` when given.
TPartRows ReadPartRows(std::istream& in, const TSweep* sweep = nullptr,
                       std::vector<std::string>* leads = nullptr, int every = 1);

/// Refuses `rows` that are not exactly the first `runs` runs of the shard
/// `options` ask for, each with every tick (a record counts `runs`). Rows
/// that could not be read are not judged here.
TOutcome CheckShardRows(const TPartRows& rows, const TBatchOptions& options, std::uint64_t runs);

/// The run a row of a sweep belongs to; nothing for a row without one.
std::optional<std::uint64_t> RunOfRow(std::string_view row);

/// A file that one shard of a sweep wrote, as read for a merge: its rows
/// and, when it is beside the file, the shard's record.
struct TSweepPart {
  std::string Path;
  std::optional<TSweepRecord> Record;
  /// The arguments the record names, read (with a record).
  std::optional<TBatchOptions> Options;
  TPartRows Rows;
  std::uint64_t FileBytes = 0;  ///< the size of the file when it was read
  /// Each run's leading columns, in the order of the rows (read for a part
  /// that has no record and was not read against another part's).
  std::vector<std::string> Leads;
  /// What makes the part unusable on its own, each naming the file: it cannot
  /// be read, is no sweep's rows, is unfinished, or differs from its record.
  std::vector<std::string> Faults;

  /// The shard the record names (with a record).
  std::optional<TShard> Shard() const;
};

/// Reads the part at `path` and checks it against its record, if any. A
/// part without a record of its own is checked against `sweep`, when given
/// (the options of other parts' records: their sweep and ticks with rows).
TSweepPart ReadSweepPart(const std::string& path, const TBatchOptions* sweep = nullptr);
