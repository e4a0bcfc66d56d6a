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
///     cells_bytes 0                   the same for --cells (0 without)
///     arg --markets                   the command line after the program
///     arg 5,10,20                     name, one argument per line, in order
///     schedule tick,parameter,...     the run file of --schedule as read,
///                                     written as Save run writes it (only
///                                     with --schedule)
///
/// In an argument and the run file, a backslash is written "\\", a line break "\n" and a
/// carriage return "\r". Lines with other keys are ignored, so that later
/// versions can add to the record. Runs are counted in the order of the
/// output: for a shard I/N, its k-th run is run I + k N of the sweep.
struct TSweepRecord {
  std::string Program;            ///< "tomvelar-batch" and the version
  std::string Started;            ///< UTC, ISO 8601
  std::uint64_t Runs = 0;         ///< runs of the output
  std::uint64_t Done = 0;         ///< runs complete in the output
  std::uint64_t OutBytes = 0;     ///< bytes of the output that hold them
  std::uint64_t CellsBytes = 0;   ///< bytes of the grids that hold them
  std::vector<std::string> Args;  ///< the command line after the program name
  std::string Schedule;           ///< the run file of --schedule as read; empty without
};

/// Tomvelar's version ("0.1"), the same for every program and the module.
const char* TomvelarVersion();

/// The program and version that this build writes into records.
std::string ThisProgram();

/// The time now as the record writes it.
std::string UtcNow();

/// The record's file for a sweep written to `out`.
std::string SweepRecordPath(const std::string& out);

/// The record as text.
std::string FormatSweepRecord(const TSweepRecord& record);

/// Reads a record's text; the reason for text that is not a record.
TResult<TSweepRecord> ParseSweepRecord(std::string_view text);

/// Replaces the record at `path` whole, and waits until it is on disk. False,
/// with the reason in `error`, when that fails.
bool WriteSweepRecord(const std::string& path, const TSweepRecord& record, std::string& error);

/// Reads the record at `path`: the reason when it cannot be read or is no
/// record; no record and no reason when there is none.
TResult<TSweepRecord> ReadSweepRecord(const std::string& path);
