#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "sweep.h"

/// Everything a call of tomvelar-batch asks for.
struct TBatchOptions {
  TSweep Sweep;
  TShard Shard;
  int Ticks = 100;
  int Width = 404;  ///< drawing area
  int Height = 404;
  /// One row per tick instead of one per market and tick.
  bool Summary = false;
  /// Rows start with the run and its settings (any list, range, --runs or --shard).
  bool SweepColumns = false;
  unsigned Jobs = 0;  ///< threads; 0 = one per core
  /// Go on with an interrupted sweep of the same output (--resume).
  bool Resume = false;
  /// Merge the files of a sharded sweep's shards (--merge) into Out.
  bool Merge = false;
  /// The files to merge: the arguments that are no options.
  std::vector<std::string> Parts;
  std::string Out;        ///< empty or "-" = standard output
  std::string CellsPath;  ///< grid after the last tick; empty = none, "-" = standard output
  /// Picture after the last tick; "{run}" in it stands for the run index.
  std::string FramePath;
  /// Notes about values a setup takes differently from how they were typed.
  std::vector<std::string> Notes;
  /// The arguments as given, and each option's value by name ("" for a flag).
  std::vector<std::string> Args;
  std::map<std::string, std::string> Given;
};

/// The outcome of reading the command line: options, or an error that names
/// the argument, or a request for help.
struct TBatchArgs {
  std::optional<TBatchOptions> Options;
  std::string Error;
  bool Help = false;
};

/// Largest drawing area side: beyond it a run's pictures alone would take
/// hundreds of megabytes per thread.
constexpr int kMaxAreaSide = 8192;

/// Most cells one run may have: each costs about a hundred bytes, and every
/// thread holds a run.
constexpr long long kMaxCells = 1 << 20;

/// Reads the arguments after the program name.
TBatchArgs ParseBatchArgs(const std::vector<std::string>& args);

/// Options that only say how a sweep is carried out: a sweep resumed with
/// other values of these still gives the same files.
bool IsHowOption(const std::string& name);

/// The frame file of a run: "{run}" in `pattern` replaced by the run index.
std::string FramePathFor(const std::string& pattern, std::uint64_t runIndex);

/// The usage text.
const char* BatchUsage();
