// The program's tick against the reference tick (every cell's distance table
// refilled, every market scanned, every cell drawn on its own), measured in
// the same run on the same world after 50 warm-up ticks.
//
//   build/tomvelar-bench                      every scenario
//   build/tomvelar-bench --benchmark_filter=dense
//
// Counters: ticks_per_s and ms of our tick, reference_ms of the reference
// tick, ratio = reference / ours, frame_ms for drawing alone (background, cells,
// markets, block copy: the floor a tick cannot go under) and per_frame = our
// tick / frame. Where the reference tick's distance tables would take more than
// kSampleBytes it is timed on evenly spread rows and scaled (sampled = 1).
// A settled run repeats its steps, which the choice step recalls instead of
// searching; fresh_ms is our tick when no step repeats an earlier one (the
// rate takes turns among three values a hair apart).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "reference_tick.h"
#include "run_settings.h"
#include "text.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kSampleBytes = 256.0 * 1024 * 1024;
constexpr int kWarmUpTicks = 50;

struct Scenario {
  const char* Name;
  const char* CellSize;
  const char* Markets;
};

const Scenario kScenarios[] = {
    {"default", "6", "10"},
    {"dense", "2", "100"},
    {"many", "2", "4464"},
    {"extreme", "2", "65535"},
};
const double kScales[] = {0.98, 1.0, 1.3};

std::unique_ptr<TMovePlate> WarmedUp(const Scenario& s, double scale) {
  TRunSettings scenario;
  scenario.CellSize.Text = s.CellSize;
  scenario.Markets.Text = s.Markets;
  scenario.Params.Scale = scale;
  scenario.Params.TravelRate = 0.05;
  scenario.Params.ProdCost = 100;
  std::string message;
  auto plate = SetUpRun(scenario, message);
  for (int t = 0; t < kWarmUpTicks; ++t) plate->Timer1Timer();
  return plate;
}

// Seconds per call of `work`, the best of a few runs of at least `minTime`.
template <class Work>
double SecondsPer(Work work, double minTime = 0.05, int rounds = 3) {
  double best = 1e300;
  for (int r = 0; r < rounds; ++r) {
    int calls = 0;
    const auto start = Clock::now();
    double took = 0.0;
    do {
      work();
      ++calls;
      took = std::chrono::duration<double>(Clock::now() - start).count();
    } while (took < minTime);
    best = std::min(best, took / calls);
  }
  return best;
}

// Drawing alone, as the program's tick draws.
double FrameSeconds(TMovePlate& plate) {
  return SecondsPer([&] {
    plate.UpdateCells(plate.BackBitmap->Canvas());
    plate.DrawMarkets(plate.BackBitmap->Canvas());
    plate.CopyToDisplay();
  });
}

struct Reference {
  double Seconds = 0.0;
  bool Sampled = false;
};

// The reference tick. It advances the world exactly as ours would, so the
// same world serves both.
Reference ReferenceTick(TMovePlate& plate) {
  const double cells = static_cast<double>(plate.RowCount) * plate.ColCount;
  const double tableBytes = cells * plate.Markets->Count() * sizeof(double);
  if (tableBytes <= kSampleBytes) {
    reference::Timer1Timer(plate);  // sizes the tables once, as its first tick would
    const double seconds = SecondsPer([&] { reference::Timer1Timer(plate); }, 0.2, 2);
    for (auto& row : plate.Cells)
      for (TCell& cell : row) std::vector<double>().swap(cell.Distances);
    return {seconds, false};
  }

  // Too big to hold: time the drawing in full, and the distance tables and
  // choice on a few rows spread over the grid.
  const int sampledRows =
      std::clamp(static_cast<int>(kSampleBytes / (tableBytes / plate.RowCount)), 1, plate.RowCount);
  std::vector<int> rows;
  for (int r = 0; r < sampledRows; ++r) rows.push_back(r * plate.RowCount / sampledRows);
  auto& markets = *plate.Markets;
  const TChoiceParams params = plate.ChoiceParams();
  platform::TCanvas& canvas = plate.BackBitmap->Canvas();

  const double drawing = SecondsPer([&] {
    plate.PaintBackground(canvas);
    for (auto& row : plate.Cells)
      for (TCell& cell : row) cell.Draw(canvas);
    plate.DrawMarkets(canvas);
    plate.CopyToDisplay();
  });
  const double pricing = SecondsPer([&] {
    for (auto& market : markets) market->CalcPrice(params.ProdCost, params.Scale);
  });
  int sink = 0;
  const auto choose = [&] {
    for (int r : rows) {
      for (TCell& cell : plate.Cells[static_cast<std::size_t>(r)]) {
        cell.Distances.resize(static_cast<std::size_t>(markets.Count()));
        cell.NextMarkt(markets);
        sink += reference::CheapestMarket(cell, markets, params.TravelRate);
      }
    }
  };
  choose();  // tables sized once
  const double choosing = SecondsPer(choose, 0.2, 2);
  benchmark::DoNotOptimize(sink);
  for (int r : rows)
    for (TCell& cell : plate.Cells[static_cast<std::size_t>(r)])
      std::vector<double>().swap(cell.Distances);
  return {drawing + pricing + choosing * plate.RowCount / sampledRows, true};
}

void TickBenchmark(benchmark::State& state, const Scenario& s, double scale) {
  auto plate = WarmedUp(s, scale);
  // The reference tick is slow: measure it once per world.
  static std::map<std::string, Reference> references;
  const std::string key = s.Name + std::string("/") + platform::FloatToStr(scale);
  if (!references.count(key)) references[key] = ReferenceTick(*plate);
  const Reference referenceTick = references[key];
  const double frame = FrameSeconds(*plate);

  const auto start = Clock::now();
  for (auto _ : state) plate->Timer1Timer();
  const double ours = std::chrono::duration<double>(Clock::now() - start).count() /
                      static_cast<double>(state.iterations());

  const double rates[] = {0.05, 0.05000000000001, 0.05000000000002};
  std::size_t turn = 0;
  const double fresh = SecondsPer(
      [&] {
        SetParameters(*plate, {.Scale = scale, .TravelRate = rates[turn++ % 3], .ProdCost = 100});
        plate->Timer1Timer();
      },
      0.2, 2);

  state.counters["ticks_per_s"] = 1.0 / ours;
  state.counters["ms"] = ours * 1e3;
  state.counters["reference_ms"] = referenceTick.Seconds * 1e3;
  state.counters["ratio"] = referenceTick.Seconds / ours;
  state.counters["frame_ms"] = frame * 1e3;
  state.counters["per_frame"] = ours / frame;
  state.counters["sampled"] = referenceTick.Sampled ? 1 : 0;
  state.counters["fresh_ms"] = fresh * 1e3;
}

}  // namespace

int main(int argc, char** argv) {
  for (const Scenario& s : kScenarios) {
    for (const double scale : kScales) {
      const std::string name =
          std::string("tick/") + s.Name + "/scale:" + platform::FloatToStr(scale);
      benchmark::RegisterBenchmark(
          name.c_str(), [&s, scale](benchmark::State& state) { TickBenchmark(state, s, scale); })
          ->Unit(benchmark::kMillisecond)
          ->MinTime(0.5);
    }
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
