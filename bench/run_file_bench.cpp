// Reading a run file of a million rows, against only cutting the same text
// into lines, in the same run: reading must stay linear in the rows (about a
// second for a million of them on a slow machine), whatever they change.
// And the run a world saves (World.save_run): a million changes still to
// come merged into the run's own, against copying both lists.
//
//   build/tomvelar-run-file-bench
//
// Counters: rows_per_s of reading, and per_line = reading / cutting into
// lines, which stays a small constant when reading is linear; per_copy =
// merging / copying, likewise.

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "run_file.h"
#include "run_schedule.h"

namespace {

constexpr int kRows = 1'000'000;

// A run file whose parameters change at every tick, taking turns.
const std::string& RunFileText() {
  static const std::string text = [] {
    std::string rows(kRunFileHeader);
    rows += "\n0,markets,20\n";
    const char* const changes[] = {",scale,1.1\n", ",travel_rate,0.1\n", ",prod_cost,90\n"};
    for (int i = 1; i < kRows; ++i) rows += std::to_string(i) + changes[i % 3];
    return rows;
  }();
  return text;
}

// The lines of the text, counted: the floor reading cannot go under.
std::size_t CountLines(std::string_view text) {
  std::size_t lines = 0;
  for (std::size_t at = 0; (at = text.find('\n', at)) != std::string_view::npos; ++at) ++lines;
  return lines;
}

void BM_ReadMillionRowRunFile(benchmark::State& state) {
  const std::string& text = RunFileText();
  double readSeconds = 0;
  double lineSeconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const TRunFileRead read = ParseRunFile(text, "bench");
    const auto parsed = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(CountLines(text));
    const auto counted = std::chrono::steady_clock::now();
    if (!read.Value) state.SkipWithError(read.Message.c_str());
    benchmark::DoNotOptimize(read.Value);
    readSeconds += std::chrono::duration<double>(parsed - start).count();
    lineSeconds += std::chrono::duration<double>(counted - parsed).count();
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["read_s"] = readSeconds / n;
  state.counters["rows_per_s"] = kRows * n / readSeconds;
  state.counters["per_line"] = readSeconds / lineSeconds;
}
BENCHMARK(BM_ReadMillionRowRunFile)->Unit(benchmark::kMillisecond)->Iterations(3);

// A run's own changes, one a tick up to the tick it is at, and a million of a
// run file still to come from there, the first of them at the same tick.
void BM_MergeMillionPendingChanges(benchmark::State& state) {
  constexpr std::uint32_t kAt = 1000;
  std::vector<TScheduledChange> mine;
  for (std::uint32_t tick = 1; tick <= kAt; ++tick)
    mine.push_back({tick, TRunSetting::Scale, 1.0 + tick % 7 / 10.0});
  std::vector<TScheduledChange> pending;
  const TRunSetting parameters[] = {TRunSetting::Scale, TRunSetting::TravelRate,
                                    TRunSetting::ProdCost};
  for (int i = 0; i < kRows; ++i)
    pending.push_back({kAt + static_cast<std::uint32_t>(i / 3), parameters[i % 3], 1.0});
  double mergeSeconds = 0;
  double copySeconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    std::vector<TScheduledChange> merged = MergedChanges(mine, pending);
    const auto done = std::chrono::steady_clock::now();
    std::vector<TScheduledChange> copied;
    copied.reserve(mine.size() + pending.size());
    copied.insert(copied.end(), mine.begin(), mine.end());
    copied.insert(copied.end(), pending.begin(), pending.end());
    const auto copiedAt = std::chrono::steady_clock::now();
    if (merged.size() != mine.size() + pending.size() - 1)
      state.SkipWithError("the merge lost or kept a change");
    benchmark::DoNotOptimize(merged.data());
    benchmark::DoNotOptimize(copied.data());
    mergeSeconds += std::chrono::duration<double>(done - start).count();
    copySeconds += std::chrono::duration<double>(copiedAt - done).count();
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["merge_s"] = mergeSeconds / n;
  state.counters["per_copy"] = mergeSeconds / copySeconds;
}
BENCHMARK(BM_MergeMillionPendingChanges)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
