#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "batch_options.h"

/// Memory one run of the options takes at most, in bytes: its pictures (about
/// 8 bytes a pixel), its cells and markets (about 200 bytes each, for the
/// largest grid and market count of the sweep) and the rows it may hold back.
std::uint64_t RunMemory(const TBatchOptions& options);

/// Memory the rows of the options' runs take when they are all held as
/// columns in memory (the Python module's run()), in bytes: 8 bytes a field,
/// for runs of the sweep's mean market count. The largest number there is
/// when they would take more.
std::uint64_t TableMemory(const TBatchOptions& options);

/// A size as people read it: "650 MB", "1.4 GB".
std::string MemoryText(std::uint64_t bytes);

/// Bytes of memory the system still has for this program: MemAvailable in
/// `meminfo` (the text of /proc/meminfo), less when the control group's
/// limit leaves less (`cgroupMax` and `cgroupCurrent`, the texts of its
/// memory.max and memory.current; empty when there are none). Nothing when
/// it cannot be told.
std::optional<std::uint64_t> AvailableMemory(std::string_view meminfo, std::string_view cgroupMax,
                                             std::string_view cgroupCurrent);

/// AvailableMemory for this machine and process.
std::optional<std::uint64_t> AvailableMemoryNow();

/// How many runs go at a time, and a note for the user when fewer than asked.
struct TJobsChoice {
  unsigned Jobs = 1;
  std::string Note;  ///< empty when `wanted` runs fit
};

/// `wanted` runs at a time when they fit in nine tenths of `available` bytes
/// (nothing: unknown, taken to fit), otherwise as many as fit, at least one.
TJobsChoice JobsThatFit(unsigned wanted, std::uint64_t perRun,
                        std::optional<std::uint64_t> available);
