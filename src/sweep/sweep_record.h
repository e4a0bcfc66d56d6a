#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "result.h"

/// What a sweep is and how far it got: the record a sweep to a file keeps
/// beside its output, so that an interrupted sweep can be taken over
/// (--resume) and parts of one sweep can be told to belong together.
///
/// The record is a small text file named after the output with ".sweep"
/// added (run.csv.sweep; shortened like any name beside a file when too
/// long), replaced whole at each update, so a reader never sees half of it.
/// Its first line is "# tomvelar-batch sweep record"; every other line is a
/// key, one space and a value that runs to the end of the line:
///
///     program tomvelar-batch 0.1      the program and its version
///     started 2024-05-06T07:08:09Z    when the sweep started (UTC)
///     runs 135                        runs of this output (of its shard)
///     done 40                         the first `done` of them are complete
///     out_bytes 1048576               the bytes of the output that hold them
///     out_xxh3 9a3c...                the XXH3 hash of those bytes (16 hex digits)
///     cells_bytes 0                   the same for --cells (0 without)
///     cells_xxh3 2d06...
///     arg --markets                   the command line after the program
///     arg 5,10,20                     name, one argument per line, in order
///     schedule_setup tick,param...    with --schedule: the run file's setup
///                                     (its rows of tick 0), as Save run
///                                     writes them
///     schedule_xxh3 41f7...           and the hash of the whole run file as
///                                     Save run writes it
///
/// The hashes are what the record proves: a file whose first `out_bytes`
/// bytes hash otherwise is not what the shard wrote, whatever it holds. In
/// an argument and the setup, a backslash is written "\\", a line break
/// "\n" and a carriage return "\r". Lines with other keys are ignored, so
/// that later versions can add to the record. Runs are counted in the order
/// of the output: for a shard I/N, its k-th run is run I + k N of the sweep.
/// A record is small: no line is longer than an argument can be, and the
/// whole is at most kMostRecordBytes.
struct TSweepRecord {
  std::string Program;            ///< "tomvelar-batch" and the version
  std::string Started;            ///< UTC, ISO 8601
  std::uint64_t Runs = 0;         ///< runs of the output
  std::uint64_t Done = 0;         ///< runs complete in the output
  std::uint64_t OutBytes = 0;     ///< bytes of the output that hold them
  std::uint64_t OutHash = 0;      ///< their hash
  std::uint64_t CellsBytes = 0;   ///< bytes of the grids that hold them
  std::uint64_t CellsHash = 0;    ///< their hash
  std::vector<std::string> Args;  ///< the command line after the program name
  /// With --schedule: the run file's rows of tick 0 as Save run writes them,
  /// and the hash of the whole run file written so.
  std::string ScheduleSetup;
  std::optional<std::uint64_t> ScheduleHash;
};

/// The most bytes a record may have: every argument a command line can
/// hold, and more.
constexpr std::size_t kMostRecordBytes = std::size_t{8} << 20;
/// The longest line of a record: the longest argument a command line can
/// hold (128 KiB), escaped, and its key.
constexpr std::size_t kMostRecordLine = (std::size_t{256} << 10) + 64;

/// Tomvelar's version ("0.1"), the same for every program and the module.
const char* TomvelarVersion();

/// The program and version that this build writes into records.
std::string ThisProgram();

/// What `program --version` prints: its name and version, the copyright and
/// the licence, as GNU programs give them.
std::string VersionText(std::string_view program);

/// The time now as the record writes it.
std::string UtcNow();

/// The record's file for a sweep written to `out`.
std::string SweepRecordPath(const std::string& out);

/// The record as text.
std::string FormatSweepRecord(const TSweepRecord& record);

/// Reads a record's text; the reason for text that is not a record.
TResult<TSweepRecord> ParseSweepRecord(std::string_view text);

/// Refuses `path` as a place for a record when something other than a
/// regular file has its name.
TOutcome CheckRecordPlace(const std::string& path);

/// Replaces the record at `path` whole, and waits until it is on disk; the
/// reason when that fails.
TOutcome WriteSweepRecord(const std::string& path, const TSweepRecord& record);

/// What a record's file holds: a record, or why it is none (empty text
/// and no record when there is no file).
struct TFoundRecord {
  std::optional<TSweepRecord> Record;
  std::string NotARecord;  ///< why the text is no record
};

/// Reads the file at `path` as a record: the reason when it cannot be opened
/// or read (a pipe, a directory, no permission); otherwise the record, or why
/// what the file holds (too much, or anything else) is none.
TResult<TFoundRecord> FindSweepRecord(const std::string& path);

/// Reads the record at `path`: the reason when it cannot be read or is no
/// record; nothing (and no reason) when there is none.
TResult<std::optional<TSweepRecord>> ReadSweepRecord(const std::string& path);
