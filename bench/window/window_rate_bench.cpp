// How fast the window ticks, against what a bare precise 1 ms Qt timer
// delivers on the same machine in the same run, and "as fast as possible"
// against the batch runner's tick rate over the same ticks. Run it on a real
// or virtual X display (xvfb-run): painting is part of what the window costs.
#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "facsSteer.h"
#include "lab_window.h"
#include "qt_application.h"
#include "qt_form.h"
#include "scenario.h"
#include "window_options.h"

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
    const auto first = plate.StepCount;
    QElapsedTimer clock;
    clock.start();
    Spin(kMeasureMs);
    const double seconds = clock.nsecsElapsed() / 1e9;
    state.SetIterationTime(seconds);
    const double rate = (plate.StepCount - first) / seconds;
    state.counters["ticks_per_s"] = rate;
    if (BareRate > 0) state.counters["ratio_to_bare_timer"] = rate / BareRate;
  }
}

/// Ticks per second of the batch runner's loop over ticks [from, to) of the
/// same world: set up, tick up to `from` unmeasured, then time the rest.
double BatchRate(const std::string& markets, const std::string& cellSize, std::uint32_t from,
                 std::uint32_t to) {
  TScenario scenario;
  scenario.Markets = markets;
  scenario.CellSize = cellSize;
  std::string message;
  const auto plate = SetUpScenario(scenario, message);
  while (plate->StepCount < from) plate->Timer1Timer();
  QElapsedTimer clock;
  clock.start();
  while (plate->StepCount < to) plate->Timer1Timer();
  return (to - from) / (clock.nsecsElapsed() / 1e9);
}

/// The whole window (menus, status bar, inspector history) ticking as fast as
/// possible, while another thread posts an event every few milliseconds as
/// input would arrive: how long the longest waited to be answered.
void WindowAsFastAsPossible(benchmark::State& state, const char* markets, const char* cellSize) {
  for (auto _ : state) {
    TMovePlate plate;
    ApplyWindowOptions(plate,
                       *ParseWindowArgs({"--markets", markets, "--cell-size", cellSize}).Options);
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
    const std::uint32_t first = plate.StepCount;
    QElapsedTimer clock;
    clock.start();
    Spin(kMeasureMs);
    const double seconds = clock.nsecsElapsed() / 1e9;
    const std::uint32_t last = plate.StepCount;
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

BENCHMARK(BareQtTimer)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(WindowDefaultSettings)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(WindowAsFastAsPossible, default_6_10, "10", "6")
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(WindowAsFastAsPossible, extreme_2_65535, "65535", "2")
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
  platform::qt::TQtApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
