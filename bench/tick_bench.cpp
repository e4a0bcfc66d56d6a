// The program's tick against the reference tick (every cell's distance table
// refilled, every market scanned, every cell drawn on its own), measured in
// the same run on the same world after 50 warm-up ticks.
//
//   build/tomvelar-bench                      every scenario
//   build/tomvelar-bench --benchmark_filter=dense
//
// Counters: ticks_per_s and ms of the window's tick (the form reading its
// labels, ticking its world and drawing it), reference_ms of the reference
// tick, ratio = reference / ours, frame_ms for drawing alone (background,
// cells, markets, block copy: the floor a drawn tick cannot go under) and
// per_frame = our tick / frame. Where the reference tick's distance tables
// would take more than kSampleBytes it is timed on evenly spread rows and
// scaled (sampled = 1). A settled run repeats its steps, which the choice step
// recalls instead of searching; fresh_ms is our tick when no step repeats an
// earlier one (the rate takes turns among three values a hair apart), and
// fresh_per_frame = fresh_ms / frame_ms.
// world_ms and world_fresh_ms are the same ticks of the world alone, as a run
// without a window ticks it (the batch runner, Python, the page's saves),
// drawing nothing; headless_speedup = ms / world_ms and fresh_speedup =
// fresh_ms / world_fresh_ms: what not drawing gains.
//
// scale_moving/...: the world alone when its scale moves at every tick (by
// a hair, taking turns among three values), so that every price is worked
// out anew: the program's power (ms) against the C library's pow (pow_ms) in
// the same run, CPU time of both, by turns, the best of five rounds;
// pow_ratio = ms / pow_ms.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "agenten.h"
#include "facsSteer.h"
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

TRunSettings SettingsOf(const Scenario& s, double scale) {
  TRunSettings scenario;
  scenario.CellSize.Text = s.CellSize;
  scenario.Markets.Text = s.Markets;
  scenario.Params.Scale = scale;
  scenario.Params.TravelRate = 0.05;
  scenario.Params.ProdCost = 100;
  return scenario;
}

// The window's form with the scenario's world, after the warm-up ticks.
std::unique_ptr<TMovePlate> WarmedUp(const Scenario& s, double scale) {
  auto plate = std::make_unique<TMovePlate>();
  plate->Timer1.SetEnabled(false);
  plate->Edit_anzAg.SetText(s.Markets);
  plate->Edit_size.SetText(s.CellSize);
  plate->DoSetup();
  plate->SetParameters(LabelledParams(SettingsOf(s, scale).Params));
  for (int t = 0; t < kWarmUpTicks; ++t) plate->Timer1Timer();
  return plate;
}

// The same world alone, as a run without a window has it.
TRunWorld WarmedUpWorld(const Scenario& s, double scale) {
  TResult<TRunWorld> run = SetUpWorld(SettingsOf(s, scale));
  for (int t = 0; t < kWarmUpTicks; ++t) run.Value->Tick();
  return std::move(*run.Value);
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
  TWorld& world = plate.World();
  const double cells = static_cast<double>(world.RowCount()) * world.ColCount();
  const double tableBytes = cells * world.Markets().Count() * sizeof(double);
  const TChoiceParams params = plate.ChoiceParams();
  platform::TCanvas& canvas = plate.BackBitmap->Canvas();
  const auto tick = [&] {
    reference::Tick(world, params, canvas);
    plate.CopyToDisplay();
  };
  if (tableBytes <= kSampleBytes) {
    tick();  // sizes the tables once, as its first tick would
    const double seconds = SecondsPer(tick, 0.2, 2);
    for (auto& row : world.EditCells())
      for (TCell& cell : row) std::vector<double>().swap(cell.Distances);
    return {seconds, false};
  }

  // Too big to hold: time the drawing in full, and the distance tables and
  // choice on a few rows spread over the grid.
  const int rowCount = world.RowCount();
  const int sampledRows =
      std::clamp(static_cast<int>(kSampleBytes / (tableBytes / rowCount)), 1, rowCount);
  std::vector<int> rows;
  for (int r = 0; r < sampledRows; ++r) rows.push_back(r * rowCount / sampledRows);
  auto& markets = world.EditMarkets();

  const double drawing = SecondsPer([&] {
    world.PaintBackground(canvas);
    for (auto& row : world.EditCells())
      for (TCell& cell : row) cell.Draw(canvas);
    world.DrawMarkets(canvas);
    plate.CopyToDisplay();
  });
  const double pricing = SecondsPer([&] {
    for (auto& market : markets) market->CalcPrice(params.ProdCost, params.Scale);
  });
  int sink = 0;
  const auto choose = [&] {
    for (int r : rows) {
      for (TCell& cell : world.EditCells()[static_cast<std::size_t>(r)]) {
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
    for (TCell& cell : world.EditCells()[static_cast<std::size_t>(r)])
      std::vector<double>().swap(cell.Distances);
  return {drawing + pricing + choosing * rowCount / sampledRows, true};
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
        plate->SetParameters({.Scale = scale, .TravelRate = rates[turn++ % 3], .ProdCost = 100});
        plate->Timer1Timer();
      },
      0.2, 2);

  // The world alone, settled and fresh, in the same run.
  TRunWorld run = WarmedUpWorld(s, scale);
  const double world = SecondsPer([&] { run.Tick(); }, 0.2, 2);
  const double worldFresh = SecondsPer(
      [&] {
        run.Params =
            LabelledParams({.Scale = scale, .TravelRate = rates[turn++ % 3], .ProdCost = 100});
        run.Tick();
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
  state.counters["fresh_per_frame"] = fresh / frame;
  state.counters["world_ms"] = world * 1e3;
  state.counters["world_fresh_ms"] = worldFresh * 1e3;
  state.counters["headless_speedup"] = ours / world;
  state.counters["fresh_speedup"] = fresh / worldFresh;
}

// CPU seconds of this process per tick of `run`, its scale moving at every
// tick, over at least `minTime`.
double MovingScaleSeconds(TRunWorld& run, double scale, std::size_t& turn, double minTime) {
  const double scales[] = {scale, scale * (1 + 1e-12), scale * (1 + 2e-12)};
  int ticks = 0;
  const std::clock_t start = std::clock();
  double took = 0.0;
  do {
    run.Params = LabelledParams({.Scale = scales[turn++ % 3], .TravelRate = 0.05, .ProdCost = 100});
    run.Tick();
    ++ticks;
    took = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
  } while (took < minTime);
  return took / ticks;
}

void MovingScaleBenchmark(benchmark::State& state, const Scenario& s, double scale) {
  TRunWorld ours = WarmedUpWorld(s, scale);
  TRunWorld library = WarmedUpWorld(s, scale);
  double best = 1e300;
  double bestLibrary = 1e300;
  std::size_t turn = 0;
  std::size_t libraryTurn = 0;
  for (auto _ : state) {
    for (int round = 0; round < 5; ++round) {
      best = std::min(best, MovingScaleSeconds(ours, scale, turn, 0.1));
      UseLibraryPowForBenchmark(true);
      bestLibrary = std::min(bestLibrary, MovingScaleSeconds(library, scale, libraryTurn, 0.1));
      UseLibraryPowForBenchmark(false);
    }
  }
  state.counters["ms"] = best * 1e3;
  state.counters["pow_ms"] = bestLibrary * 1e3;
  state.counters["pow_ratio"] = best / bestLibrary;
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
  for (const Scenario& s : kScenarios) {
    for (const double scale : kScales) {
      const std::string name =
          std::string("scale_moving/") + s.Name + "/scale:" + platform::FloatToStr(scale);
      benchmark::RegisterBenchmark(name.c_str(), [&s, scale](benchmark::State& state) {
        MovingScaleBenchmark(state, s, scale);
      })->Iterations(1);
    }
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
