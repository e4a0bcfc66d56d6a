#pragma once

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
  unsigned Jobs = 0;      ///< threads; 0 = one per core
  std::string Out;        ///< empty = standard output
  std::string CellsPath;  ///< grid after the last tick; empty = none
  /// Picture after the last tick; "{run}" in it stands for the run index.
  std::string FramePath;
  /// Notes about values a setup takes differently from how they were typed.
  std::vector<std::string> Notes;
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

/// The frame file of a run: "{run}" in `pattern` replaced by the run index.
std::string FramePathFor(const std::string& pattern, std::uint64_t runIndex);

/// The usage text.
const char* BatchUsage();
