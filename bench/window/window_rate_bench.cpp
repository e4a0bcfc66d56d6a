// How fast the window ticks, against what a bare precise 1 ms Qt timer
// delivers on the same machine in the same run. Run it on a real or virtual
// X display (xvfb-run): painting is part of what the window costs.
#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include "facsSteer.h"
#include "qt_application.h"
#include "qt_form.h"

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

BENCHMARK(BareQtTimer)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(WindowDefaultSettings)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
  platform::qt::TQtApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
