#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "bitmap.h"
#include "interrupt.h"
#include "run_journal.h"
#include "run_settings.h"
#include "world.h"

/// A world driven from Python: set up as the batch runner sets up a run,
/// stepped a tick at a time or many, with its parameters changed between
/// steps. Steps run without the interpreter lock and can be interrupted;
/// whatever happens, the world holds the state after a whole tick.
class TSteppedWorld {
 public:
  /// Sets up with the batch runner's checks (ValueError with its message),
  /// from one value per setting by the table's order of settings. Each
  /// setting is a number; see NumberText.
  explicit TSteppedWorld(const std::array<pybind11::object, kRunSettingCount>& values);
  /// Sets up the run of a schedule, whose changes it makes at their ticks as
  /// it steps (World.from_run); ValueError when it cannot be set up, naming
  /// the run file at `path` and its line where a setting given there is to blame.
  explicit TSteppedWorld(const TRunSchedule& schedule, const std::string& path = {});

  /// Runs n ticks (at most 2^31 - 1, as a run of the batch runner). Other threads may use the
  /// interpreter meanwhile; Ctrl-C stops after the tick under way and raises KeyboardInterrupt.
  /// With `record`, the n ticks' summary rows (as tomvelar-batch --summary writes them) as a table;
  /// None otherwise.
  pybind11::object Step(long long n, bool record);

  /// The run so far as a schedule that gives it again (the setup, the
  /// parameters of each tick, and the changes still to come of a run file),
  /// the tick it is at, and the parameters the next tick uses.
  struct TState {
    TRunSchedule Run;
    std::uint32_t Tick = 0;
    TChoiceParams Now;
  };
  TState State();
  /// A world in that state: set up and ticked to it again, so that it ticks
  /// on exactly as the world it was taken from.
  static std::unique_ptr<TSteppedWorld> FromState(const TState& state);
  /// The run so far as a run file, as the window's File > Save run writes it.
  void SaveRun(const std::string& path);
  /// Ticks run since the setup.
  std::uint32_t Tick();
  /// What the world was set up with (counts as stored); its parameters now
  /// are Parameter().
  const TRunSettings& Setup() const { return Start; }
  /// The world's settings, parameters and tick, as a call that sets it up.
  std::string Repr();

  /// A parameter the next tick uses (as its label shows it).
  double Parameter(TRunSetting parameter);
  /// A parameter's value as SetParameter takes it: checked as the batch
  /// runner checks it (ValueError when it cannot be used).
  static TSettingValue CheckedParameter(TRunSetting parameter, pybind11::handle value);
  /// Changes a parameter from the next tick on. The value is checked as the
  /// batch runner checks it; a bad one raises ValueError and leaves the
  /// parameter as it was.
  void SetParameter(TRunSetting parameter, pybind11::handle value);

  /// Each cell's market index, rows x columns.
  pybind11::array_t<std::int32_t> Cells();
  /// One row per market, in list order: x, y, cells, price and colour
  /// ("#rrggbb").
  pybind11::object Markets();
  /// active_markets, largest_share, hhi and mean_price after the last tick
  /// (the last three NaN when the grid has no cells).
  pybind11::dict Summary();
  /// The picture after the last tick, height x width x 3 (RGB).
  pybind11::array_t<std::uint8_t> Frame();
  /// The picture as PNG, the bytes tomvelar-batch --frame writes (a
  /// notebook shows a world by it).
  pybind11::bytes Png();

 private:
  /// Runs `work` (plain C++, no Python object) holding the world, and
  /// returns what it returns. It waits for the world without the interpreter
  /// lock: whoever holds the world may need that lock before letting go.
  template <typename Work>
  auto WithWorld(Work work) -> decltype(work()) {
    return WithoutInterpreterLock([&]() -> decltype(work()) {
      std::lock_guard lock(Busy);
      return work();
    });
  }
  /// The picture after the last tick, drawn now (steps draw none).
  std::unique_ptr<platform::TBitmap> Picture();
  /// Sets up Run from Start, and the journal with it.
  void SetUp();

  TRunSettings Start;
  /// The world and the parameters its next tick reads; read and written
  /// only while the world is held.
  TRunWorld Run;
  /// What the run did: every tick's parameters.
  TRunJournal Journal;
  /// The changes of a run file, made at their ticks.
  std::optional<TScheduleReplay> Replay;
  /// Held while the world is read or ticked: a step ticks without the
  /// interpreter lock, so another thread may come in between.
  std::mutex Busy;
};
