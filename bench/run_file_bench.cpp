// Reading a run file of a million rows, against only cutting the same text
// into lines, in the same run: reading must stay linear in the rows (about a
// second for a million of them on a slow machine), whatever they change.
//
//   build/tomvelar-run-file-bench
//
// Counters: rows_per_s of reading, and per_line = reading / cutting into
// lines, which stays a small constant when reading is linear.

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <string_view>

#include "run_file.h"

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

}  // namespace

BENCHMARK_MAIN();
