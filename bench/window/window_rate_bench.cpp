// How fast the window ticks, against what a bare precise 1 ms Qt timer
// delivers on the same machine in the same run, with the plots panel open
// against closed, and "as fast as possible" against the batch runner's tick
// rate over the same ticks, and the Map panel against the batch runner's
// outcomes of the same sweep. Run it on a real
// or virtual X display (xvfb-run): painting is part of what the window costs.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QDockWidget>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "facsSteer.h"
#include "lab_window.h"
#include "processors.h"
#include "qt_application.h"
#include "qt_form.h"
#include "run_settings.h"
#include "start_options.h"

namespace {

constexpr int kMeasureMs = 3000;
constexpr int kSettleMs = 500;
double BareRate = 0.0;

/// Runs the event loop for `ms` milliseconds.
void Spin(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

void BareQtTimer(benchmark::State& state) {
  for (auto _ : state) {
    long events = 0;
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(1);
    QObject::connect(&timer, &QTimer::timeout, [&] { ++events; });
    timer.start();
    Spin(kSettleMs);
    events = 0;
    QElapsedTimer clock;
    clock.start();
    Spin(kMeasureMs);
    const double seconds = clock.nsecsElapsed() / 1e9;
    state.SetIterationTime(seconds);
    BareRate = events / seconds;
    state.counters["events_per_s"] = BareRate;
  }
}

void WindowDefaultSettings(benchmark::State& state) {
  for (auto _ : state) {
    TMovePlate plate;
    platform::qt::TQtForm window(plate);
    window.AddTimer(plate.Timer1);
    window.Show();
    Spin(kSettleMs);
    const auto first = plate.World().StepCount();
    QElapsedTimer clock;
    clock.start();
    Spin(kMeasureMs);
    const double seconds = clock.nsecsElapsed() / 1e9;
    state.SetIterationTime(seconds);
    const double rate = (plate.World().StepCount() - first) / seconds;
    state.counters["ticks_per_s"] = rate;
    if (BareRate > 0) state.counters["ratio_to_bare_timer"] = rate / BareRate;
  }
}

/// The whole window at default settings and its designed speed, with the
/// plots panel closed and open by turns over the same run (the machine's
/// other work then weighs on both alike): the plots may cost at most a tenth
/// of the rate.
void WindowWithPlots(benchmark::State& state) {
  constexpr int kRounds = 4;
  for (auto _ : state) {
    TMovePlate plate;
    platform::qt::TQtForm window(plate);
    window.AddTimer(plate.Timer1);
    TLabWindow lab(plate, window);
    lab.Show();
    Spin(kSettleMs);
    double ticks[2] = {0, 0};
    double seconds[2] = {0, 0};
    std::uint64_t frames = 0;
    for (int round = 0; round < 2 * kRounds; ++round) {
      const int open = round % 2;
      if (open) {
        lab.ShowPlots();
      } else {
        lab.PlotsDock()->hide();
      }
      Spin(kSettleMs / 2);
      const auto first = plate.World().StepCount();
      const auto drawn = lab.Plots().Redraws();
      QElapsedTimer clock;
      clock.start();
      Spin(kMeasureMs / kRounds);
      seconds[open] += clock.nsecsElapsed() / 1e9;
      ticks[open] += plate.World().StepCount() - first;
      if (open) frames += lab.Plots().Redraws() - drawn;
    }
    state.SetIterationTime(seconds[0] + seconds[1]);
    const double closed = ticks[0] / seconds[0];
    const double open = ticks[1] / seconds[1];
    state.counters["closed_ticks_per_s"] = closed;
    state.counters["open_ticks_per_s"] = open;
    state.counters["open_to_closed"] = open / closed;
    state.counters["plot_frames_per_s"] = frames / seconds[1];
    state.counters["plot_frame_ms"] = lab.Plots().FrameCostMs();
  }
}

/// Ticks per second of the batch runner's loop over ticks [from, to) of the
/// same world: set up, tick up to `from` unmeasured, then time the rest.
double BatchRate(const std::string& markets, const std::string& cellSize, std::uint32_t from,
                 std::uint32_t to) {
  TRunSettings scenario;
  scenario.Markets.Text = markets;
  scenario.CellSize.Text = cellSize;
  TResult<TRunWorld> run = SetUpWorld(scenario);
  const TWorld& world = *run.Value->World;
  while (world.StepCount() < from) run.Value->Tick();
  QElapsedTimer clock;
  clock.start();
  while (world.StepCount() < to) run.Value->Tick();
  return (to - from) / (clock.nsecsElapsed() / 1e9);
}

/// The whole window (menus, status bar, inspector history) ticking as fast as
/// possible, while another thread posts an event every few milliseconds as
/// input would arrive: how long the longest waited to be answered.
void WindowAsFastAsPossible(benchmark::State& state, const char* markets, const char* cellSize) {
  for (auto _ : state) {
    TMovePlate plate;
    ApplyStartOptions(plate,
                      *ParseWindowArgs({"--markets", markets, "--cell-size", cellSize}).Value);
    platform::qt::TQtForm window(plate);
    window.AddTimer(plate.Timer1);
    TLabWindow lab(plate, window);
    lab.SetSpeed(kRunSpeeds.size() - 1);
    lab.Show();
    Spin(2 * kSettleMs);

    using Clock = std::chrono::steady_clock;
    QObject receiver;
    std::atomic<bool> posting{true};
    std::atomic<long long> longestNs{0};
    std::thread input([&] {
      while (posting) {
        const auto posted = Clock::now();
        QMetaObject::invokeMethod(
            &receiver,
            [&longestNs, posted] {
              const long long waited = (Clock::now() - posted).count();
              long long seen = longestNs.load();
              while (waited > seen && !longestNs.compare_exchange_weak(seen, waited)) {
              }
            },
            Qt::QueuedConnection);
        std::this_thread::sleep_for(std::chrono::milliseconds(7));
      }
    });
    const std::uint32_t first = plate.World().StepCount();
    QElapsedTimer clock;
    clock.start();
    Spin(kMeasureMs);
    const double seconds = clock.nsecsElapsed() / 1e9;
    const std::uint32_t last = plate.World().StepCount();
    posting = false;
    input.join();
    Spin(50);  // the last posted events run while the receiver lives

    state.SetIterationTime(seconds);
    const double rate = (last - first) / seconds;
    const double batch = BatchRate(markets, cellSize, first, last);
    state.counters["ticks_per_s"] = rate;
    state.counters["batch_ticks_per_s"] = batch;
    state.counters["ratio_to_batch"] = rate / batch;
    state.counters["longest_input_wait_ms"] = longestNs.load() / 1e6;
  }
}

/// CPU seconds this process, every thread of it, has used so far; and its
/// children that have ended.
double CpuSeconds(int who) {
  rusage usage{};
  getrusage(who, &usage);
  const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

/// The default map of the default world (32 x 32 points, one seed each) in
/// the window's Map panel, drawn as it goes, against tomvelar-batch
/// --until-settled --outcomes on the same sweep with as many threads: runs
/// per CPU second of each (the window's whole process, the form stopped;
/// the batch runner's), by turns, the best of three rounds each.
void MapAgainstBatch(benchmark::State& state) {
  constexpr int kRounds = 3;
  for (auto _ : state) {
    TMovePlate plate;
    ApplyStartOptions(plate, *ParseWindowArgs({"--stopped"}).Value);
    platform::qt::TQtForm window(plate);
    window.AddTimer(plate.Timer1);
    TLabWindow lab(plate, window);
    lab.Show();
    lab.ShowMap();
    Spin(kSettleMs);
    TMapPanel& map = lab.Map();
    QStringList words = map.Command().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    words.removeFirst();
    words.last() = QStringLiteral("/dev/null");
    words << QStringLiteral("--jobs") << QString::number(platform::UsableProcessors());
    double windowBest = 0;
    double batchBest = 0;
    double wallBest = 1e300;
    for (int round = 0; round < kRounds; ++round) {
      const double cpu = CpuSeconds(RUSAGE_SELF);
      QElapsedTimer clock;
      clock.start();
      map.Start();
      while (map.Running()) Spin(20);
      wallBest = std::min(wallBest, clock.nsecsElapsed() / 1e9);
      windowBest = std::max(windowBest, map.Runs() / (CpuSeconds(RUSAGE_SELF) - cpu));

      const double children = CpuSeconds(RUSAGE_CHILDREN);
      QProcess batch;
      batch.start(QStringLiteral(TOMVELAR_BATCH_EXE), words);
      batch.waitForFinished(-1);
      batchBest = std::max(batchBest, map.Runs() / (CpuSeconds(RUSAGE_CHILDREN) - children));
    }
    state.SetIterationTime(wallBest);
    state.counters["threads"] = platform::UsableProcessors();
    state.counters["map_seconds"] = wallBest;
    state.counters["window_runs_per_cpu_s"] = windowBest;
    state.counters["batch_runs_per_cpu_s"] = batchBest;
    state.counters["ratio_to_batch"] = windowBest / batchBest;
  }
}

BENCHMARK(BareQtTimer)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(WindowDefaultSettings)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(WindowWithPlots)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(WindowAsFastAsPossible, default_6_10, "10", "6")
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(WindowAsFastAsPossible, extreme_2_65535, "65535", "2")
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
BENCHMARK(MapAgainstBatch)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
  platform::qt::TQtApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
