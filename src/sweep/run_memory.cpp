/*
 * Estimates how much memory runs and their result table need, and picks how many runs may go at a
 * time. RunMemory gives the cost of one run and AvailableMemory what is left, read from system
 * text that AvailableMemoryNow supplies; JobsThatFit takes both figures as arguments and divides
 * one by the other. An unknown amount travels as an empty optional and leaves the wanted number of
 * jobs unchanged.
 */
#include "run_memory.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "cell.h"
#include "run_hand_over.h"
#include "run_ticks.h"

namespace {

// Parses the leading digits and ignores what follows, so " 2048 kB" gives 2048. Text without a
// leading number, such as "max" or an empty string, gives nothing.
std::optional<std::uint64_t> Number(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  std::uint64_t value = 0;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || ptr == text.data()) return std::nullopt;
  return value;
}

// A file that cannot be opened yields an empty string, which Number then turns into nothing.
std::string FileText(const char* path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

}  // namespace

std::string MemoryText(std::uint64_t bytes) {
  char text[32];
  // Units are decimal and the choice is made before rounding: 1400000000 gives "1.4 GB", while
  // 999999999 still gives "1000 MB".
  if (bytes >= 1000000000) {
    std::snprintf(text, sizeof text, "%.1f GB", static_cast<double>(bytes) / 1e9);
  } else {
    std::snprintf(text, sizeof text, "%.0f MB", static_cast<double>(bytes) / 1e6);
  }
  return text;
}

std::uint64_t TableMemory(const TBatchOptions& options) {
  constexpr double kPerField = 8;
  const double fields =
      (options.SweepColumns ? 1.0 + static_cast<double>(kSweptSettings.size()) : 0) +
      (options.Summary ? 5 : 6);
  // Every market count runs equally often; a summary has one row a tick.
  double marketsPerRun = 1;
  // The mean stands in for each run's count: 10 and 30 markets count as 20 per run.
  if (!options.Summary) {
    double sum = 0;
    const std::vector<TSettingValue>& counts = options.Sweep.Of(TRunSetting::Markets);
    for (const TSettingValue& count : counts) sum += count.Number;
    marketsPerRun = sum / static_cast<double>(counts.size());
  }
  const double runs = static_cast<double>(options.Shard.Size(options.Sweep.RunCount()));
  const double ticks = static_cast<double>(WrittenTicks(options.Ticks, options.Every));
  const double bytes = runs * ticks * marketsPerRun * fields * kPerField;
  // The product is kept in double because it may exceed 64 bits. The bound lies just under 2^64
  // (about 1.845e19), so the cast is always in range.
  return bytes < 1.8e19 ? static_cast<std::uint64_t>(bytes) : UINT64_MAX;
}

std::uint64_t RunMemory(const TBatchOptions& options) {
  constexpr std::uint64_t kPerPixel = 8;
  constexpr std::uint64_t kPerCell = 200;
  constexpr std::uint64_t kPerMarket = 200;
  constexpr std::uint64_t kProgram = 8 << 20;
  const int width = options.Sweep.Width();
  const int height = options.Sweep.Height();
  std::uint64_t cells = 0;
  // The largest grid and the largest market count are sought separately, so the sum covers a run
  // that combines both.
  for (const TSettingValue& value : options.Sweep.Of(TRunSetting::CellSize)) {
    const auto size = static_cast<int>(value.Number);
    cells = std::max(cells, static_cast<std::uint64_t>(GridCount(width, size)) *
                                static_cast<std::uint64_t>(GridCount(height, size)));
  }
  std::uint64_t markets = 0;
  for (const TSettingValue& count : options.Sweep.Of(TRunSetting::Markets))
    markets = std::max(markets, static_cast<std::uint64_t>(count.Number));
  // These are the default limits; a hand-over built with larger ones could hold more than is
  // counted here. Together with kProgram they add a fixed 12713984 bytes.
  const TStreamLimits limits;
  return kPerPixel * static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) +
         kPerCell * cells + kPerMarket * markets + limits.Held + 2 * limits.Piece + kProgram;
}

std::optional<std::uint64_t> AvailableMemory(std::string_view meminfo, std::string_view cgroupMax,
                                             std::string_view cgroupCurrent) {
  std::optional<std::uint64_t> available;
  constexpr std::string_view kKey = "MemAvailable:";
  if (const auto at = meminfo.find(kKey); at != std::string_view::npos) {
    if (const auto kib = Number(meminfo.substr(at + kKey.size()))) available = *kib * 1024;
  }
  const auto max = Number(cgroupMax);  // "max" when there is no limit
  const auto current = Number(cgroupCurrent);
  if (max && current) {
    // Usage can exceed the limit, and the unsigned difference would then wrap to a huge number, so
    // it counts as 0 left.
    const std::uint64_t left = *max > *current ? *max - *current : 0;
    available = available ? std::min(*available, left) : left;
  }
  return available;
}

std::optional<std::uint64_t> AvailableMemoryNow() {
  return AvailableMemory(FileText("/proc/meminfo"), FileText("/sys/fs/cgroup/memory.max"),
                         FileText("/sys/fs/cgroup/memory.current"));
}

TJobsChoice JobsThatFit(unsigned wanted, std::uint64_t perRun,
                        std::optional<std::uint64_t> available) {
  if (!available || perRun == 0) return {wanted, {}};
  // Dividing first keeps the product from overflowing. With 10 GB available and 2 GB a run, the
  // budget is 9 GB and 4 runs fit.
  const std::uint64_t budget = *available / 10 * 9;
  const std::uint64_t fit = budget / perRun;
  if (fit >= wanted) return {wanted, {}};
  // Here fit is below wanted, so the cast loses nothing; a fit of 0 is raised to 1 so that work
  // still proceeds.
  const unsigned jobs = static_cast<unsigned>(std::max<std::uint64_t>(fit, 1));
  std::string note = std::to_string(wanted) + " runs at a time would need about " +
                     MemoryText(wanted * perRun) + " of memory, and " + MemoryText(*available) +
                     " is available; running " + std::to_string(jobs) + " at a time";
  if (fit == 0)
    note = "one run needs about " + MemoryText(perRun) + " of memory, and " +
           MemoryText(*available) + " is available; running one at a time";
  return {jobs, note};
}
