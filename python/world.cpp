/*
 * Drives one simulated world for Python: settings pass through the batch runner's own option
 * reader, SetUpWorld builds the run from them, and Step ticks it while a journal notes the
 * parameters used. State and SaveRun turn that journal, plus the changes a replay still has to
 * make, into a schedule, and FromState ticks a new world through it. Run, the journal and the
 * replay are shared between threads, so after construction they are reached under Busy, mostly
 * through WithWorld. Methods that return tables or arrays first copy plain values out under that
 * lock and build the Python objects afterwards.
 */
#include "world.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <string>
#include <type_traits>
#include <vector>

#include "batch_run.h"
#include "interrupt.h"
#include "keywords.h"
#include "market_stats.h"
#include "messages.h"
#include "output_file.h"
#include "png_frame.h"
#include "run_file.h"
#include "sweep_table.h"
#include "tables.h"

namespace py = pybind11;

namespace {

// The one value a setting takes in a world, read as the batch runner reads it.
TSettingValue ValueOf(TRunSetting setting, py::handle value) {
  const std::string_view keyword = ShapeOf(setting).Name;
  // A request with this one setting goes through the whole option reader, so the checks and
  // messages are those of a batch run. The result is a sweep, whose first value is the one wanted.
  TSweepRequest request;
  request.Settings[setting] = NumberText(value, keyword);
  return OptionsOf(request).Sweep.Of(setting).front();
}

}  // namespace

TSteppedWorld::TSteppedWorld(const std::array<py::object, kRunSettingCount>& values) {
  TSweepRequest request;
  // `values` is indexed by the setting's enum value, not by its place in kSettingShapes, so
  // callers must fill the array in enum order.
  for (const TSettingShape& shape : kSettingShapes)
    request.Settings[shape.Setting] =
        NumberText(values[static_cast<std::size_t>(shape.Setting)], shape.Name);
  Start = OptionsOf(request).Sweep.RunAt(0).Settings;
  SetUp();
}

TSteppedWorld::TSteppedWorld(const TRunSchedule& schedule, const std::string& path) {
  // The setup with the checks World() makes: the run file's values were read
  // as the batch runner reads them, and together they must make a run it would.
  TRunSchedule setup;
  // The schedule's Changes are left out here: Start must describe the run at tick 0, and the
  // replay makes the changes later.
  setup.Start = schedule.Start;
  setup.Given = schedule.Given;
  setup.StartLines = schedule.StartLines;
  TSweepRequest request;
  // A run file named is blamed at its line, as run(schedule=path) blames it.
  const auto read = [&setup](const std::string&) { return TRunFileRead{setup, {}}; };
  if (path.empty()) {
    request.Schedule = std::move(setup);
  } else {
    request.Set(TRequestField::Schedule, path);
  }
  Start = OptionsOf(request, read).Sweep.RunAt(0).Settings;
  SetUp();
  Replay.emplace(schedule.Changes);
}

void TSteppedWorld::SetUp() {
  TResult<TRunWorld> run = SetUpWorld(Start);
  if (!run) throw py::value_error(run.Message);
  Run = std::move(*run.Value);
  // The journal starts from the world as built, so this has to follow the move into Run.
  Journal.SetUp(*Run.World, Run.Params);
}

py::object TSteppedWorld::Step(long long n, bool record) {
  if (n < 0) throw py::value_error("step: n must be 0 or more, not " + std::to_string(n));
  // As many ticks as a run of the batch runner may have, at a time.
  if (n > INT_MAX)
    throw py::value_error("step: n must be at most " + std::to_string(INT_MAX) + ", not " +
                          std::to_string(n));
  // The summary rows of the ticks, gathered in plain C++.
  std::vector<TSummaryValues> rows;
  std::vector<TMarketRow> markets;
  // Reserves at most 1,048,576 rows up front: a step of 2,000,000,000 ticks that is soon
  // interrupted has not claimed memory for them all. Beyond that the vector grows as ticks are
  // run.
  rows.reserve(static_cast<std::size_t>(record ? std::min<long long>(n, 1 << 20) : 0));
  const bool interrupted = WithoutInterpreterLock([&] {
    TInterruptCheck check;
    while (n > 0) {
      {
        // Taken anew for each slice of ticks and released before GoOn, so other threads can reach
        // the world between slices and the interrupt check never runs with it held.
        std::lock_guard lock(Busy);
        do {
          // Read before the tick, as the replay and the summary row both need the number of the
          // tick about to run.
          const std::uint32_t tick = Run.World->StepCount();
          // Changes due at this tick go in before it runs, and the journal is told after, so it
          // sees the parameters the tick really used.
          if (Replay) Replay->BeforeTick(tick, Run.Params);
          Run.World->Tick(Run.Params);
          Journal.Ticked(*Run.World, Run.Params);
          --n;
          if (record) {
            MarketRowsOf(*Run.World, markets);
            rows.push_back(SummaryRow(tick, Summarize(markets)));
          }
        } while (n > 0 && !check.Due());
      }
      // Checked only while ticks remain: an interrupt arriving with the last tick does not turn a
      // finished step into a failed one.
      if (n > 0 && !check.GoOn()) return true;
    }
    return false;
  });
  // Picks up the Python error left set by the check, which needs the interpreter lock, held again
  // here. Ticks already run stay in the world, but their recorded rows are dropped.
  if (interrupted) throw py::error_already_set();
  if (!record) return py::none();
  const TNewColumns columns = NewColumns(SummaryColumns(), static_cast<py::ssize_t>(rows.size()));
  for (std::size_t c = 0; c < columns.Values.size(); ++c)
    std::visit(
        [&rows, c](auto* out) {
          for (std::size_t r = 0; r < rows.size(); ++r)
            out[r] = static_cast<std::remove_pointer_t<decltype(out)>>(rows[r][c]);
        },
        columns.Values[c]);
  return TableOf(columns.Arrays);
}

TSteppedWorld::TState TSteppedWorld::State() {
  return WithWorld([this] {
    TState state{Journal.Schedule(), Run.World->StepCount(), Run.Params};
    // The changes of a run file still to come belong to the run too.
    if (Replay)
      for (const TScheduledChange& change : Replay->Pending()) state.Run.Changes.push_back(change);
    return state;
  });
}

std::unique_ptr<TSteppedWorld> TSteppedWorld::FromState(const TState& state) {
  auto world = std::make_unique<TSteppedWorld>(state.Run);
  for (std::uint64_t left = state.Tick; left > 0;) {
    // Step takes at most INT_MAX ticks while the tick count is 32 bits unsigned: 4,294,967,295
    // ticks go as 2,147,483,647 twice and then 1.
    const auto n = std::min<std::uint64_t>(left, INT_MAX);
    world->Step(static_cast<long long>(n), false);
    left -= n;
  }
  // A parameter set after the last tick, for the next one.
  world->Run.Params = LabelledParams(state.Now);
  return world;
}

void TSteppedWorld::SaveRun(const std::string& path) {
  std::size_t changes = 0;
  const std::string text = WithWorld([this, &changes] {
    // What the next tick uses, and the changes of a run file still to come
    // (which win over a parameter set for the same tick, as they will).
    TRunSchedule run = Journal.ScheduleWithNext(Run.World->StepCount(), Run.Params);
    if (Replay) run.Changes = MergedChanges(run.Changes, Replay->Pending());
    changes = run.Changes.size();
    // The empty text is never written: the same test after the lock is released throws first.
    // Exactly kMostRunFileChanges changes are still accepted.
    if (changes > kMostRunFileChanges) return std::string();
    return FormatRunFile(run);
  });
  // What a run file may not hold is not written: it could not be read back.
  if (changes > kMostRunFileChanges)
    throw py::value_error("save_run: the run has " + std::to_string(changes) +
                          " changes after tick 0, and a run file holds at most " +
                          std::to_string(kMostRunFileChanges) + "; pickle the world to keep it");
  auto file = CreateOutputInterruptibly(path);
  // A Python error raised while the file was being created, such as KeyboardInterrupt, goes out as
  // itself instead of as the OSError below.
  RaiseIfSet();
  std::string error = file.Message;
  if (file) {
    (*file.Value)->Stream() << text;
    const TOutcome committed = (*file.Value)->Commit();
    if (committed) return;
    error = committed.Message;
  }
  Raise(PyExc_OSError, error);
}

std::string TSteppedWorld::Repr() {
  std::string text = "World(";
  for (const TSettingShape& shape : kSettingShapes) {
    if (shape.Setting != kSettingShapes.front().Setting) text += ", ";
    text += shape.Name;
    text += '=';
    // Setup settings come from Start, which needs no lock because it is assigned only during
    // construction; parameters may have changed since and are read from the run.
    const double value = shape.Setup ? Start.Value(shape.Setting) : Parameter(shape.Setting);
    text += shape.Real ? py::repr(py::float_(value)).cast<std::string>()
                       : std::to_string(static_cast<long long>(value));
  }
  return text + ") at tick " + std::to_string(Tick());
}

std::uint32_t TSteppedWorld::Tick() {
  return WithWorld([this] { return Run.World->StepCount(); });
}

double TSteppedWorld::Parameter(TRunSetting parameter) {
  return WithWorld([&] {
    // Value looks settings up in a TRunSettings, so the current parameters are put into a
    // temporary one. Its other settings are not the world's, so this suits parameters only.
    TRunSettings now;
    now.Params = Run.Params;
    return now.Value(parameter);
  });
}

TSettingValue TSteppedWorld::CheckedParameter(TRunSetting parameter, py::handle value) {
  return ValueOf(parameter, value);
}

void TSteppedWorld::SetParameter(TRunSetting parameter, py::handle value) {
  // Read before the world is taken: it handles a Python object, and a value that throws here
  // leaves Run untouched.
  const TSettingValue taken = ValueOf(parameter, value);
  WithWorld([&] {
    TRunSettings now;
    now.Params = Run.Params;
    ShapeOf(parameter).Set(now, taken);
    Run.Params = LabelledParams(now.Params);
  });
}

// Python objects are made after the world is let go (see WithWorld).

py::array_t<std::int32_t> TSteppedWorld::Cells() {
  py::ssize_t rows = 0;
  py::ssize_t cols = 0;
  std::vector<std::int32_t> markets;
  WithWorld([&] {
    rows = Run.World->RowCount();
    cols = Run.World->ColCount();
    markets.resize(static_cast<std::size_t>(rows * cols));
    // Cells are placed by their own row and column, row after row: with 10 columns, the cell in
    // row 2, column 3 goes to index 23.
    for (const auto& row : Run.World->Cells())
      for (const TCell& cell : row)
        markets[static_cast<std::size_t>(cell.ReihPosY * cols + cell.SpaltPosX)] = cell.MarketIndex;
  });
  py::array_t<std::int32_t> cells({rows, cols});
  std::copy(markets.begin(), markets.end(), cells.mutable_data());
  return cells;
}

py::object TSteppedWorld::Markets() {
  std::vector<TMarketRow> rows;
  colList colours;
  // Rows and colours are copied under one hold, so both belong to the same tick.
  WithWorld([&] {
    MarketRowsOf(*Run.World, rows);
    colours = Run.World->MarketColors();
  });
  const auto n = static_cast<py::ssize_t>(rows.size());
  py::array_t<std::int64_t> x(n), y(n), cells(n);
  py::array_t<double> price(n);
  for (py::ssize_t i = 0; i < n; ++i) {
    const TMarketRow& row = rows[static_cast<std::size_t>(i)];
    x.mutable_at(i) = row.X;
    y.mutable_at(i) = row.Y;
    cells.mutable_at(i) = row.Cells;
    price.mutable_at(i) = row.Price;
  }
  py::dict columns;
  columns["x"] = x;
  columns["y"] = y;
  columns["cells"] = cells;
  columns["price"] = price;
  py::list hex;
  for (const platform::TColor colour : colours) {
    // Room for "#", six hex digits and the terminating null.
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", platform::GetRValue(colour),
                  platform::GetGValue(colour), platform::GetBValue(colour));
    hex.append(text);
  }
  columns["colour"] = py::module_::import("numpy").attr("array")(hex);
  return TableOf(columns, "market");
}

py::dict TSteppedWorld::Summary() {
  std::vector<TMarketRow> rows;
  WithWorld([&] { MarketRowsOf(*Run.World, rows); });
  // The 0 stands in for a tick number; the loop below starts at column 1 and so leaves it out.
  const TSummaryValues row = SummaryRow(0, Summarize(rows));
  const std::vector<TTableColumn> names = SummaryColumns();
  py::dict result;
  for (std::size_t c = 1; c < names.size(); ++c)  // all but the tick
    result[py::str(names[c].Name)] = names[c].Real
                                         ? py::object(py::float_(row[c]))
                                         : py::object(py::int_(static_cast<long long>(row[c])));
  return result;
}

py::array_t<std::uint8_t> TSteppedWorld::Frame() {
  py::ssize_t height = 0;
  py::ssize_t width = 0;
  std::vector<std::uint8_t> rgb;
  const std::unique_ptr<platform::TBitmap> picture = Picture();
  {
    const platform::TSurface& surface = picture->Data();
    height = surface.Height();
    width = surface.Width();
    // Three bytes per pixel, row by row, the order the NumPy array is laid out in: at width 10,
    // pixel x = 2, y = 1 starts at byte 36.
    rgb.reserve(static_cast<std::size_t>(height * width * 3));
    for (int y = 0; y < surface.Height(); ++y) {
      for (int x = 0; x < surface.Width(); ++x) {
        const platform::TColor colour = surface.Pixel(x, y);
        rgb.push_back(static_cast<std::uint8_t>(platform::GetRValue(colour)));
        rgb.push_back(static_cast<std::uint8_t>(platform::GetGValue(colour)));
        rgb.push_back(static_cast<std::uint8_t>(platform::GetBValue(colour)));
      }
    }
  }
  py::array_t<std::uint8_t> frame({height, width, py::ssize_t{3}});
  std::copy(rgb.begin(), rgb.end(), frame.mutable_data());
  return frame;
}

std::unique_ptr<platform::TBitmap> TSteppedWorld::Picture() {
  return WithWorld([this] {
    // Each call draws on a bitmap of its own, so callers can read the pixels after the world is
    // released while another thread ticks on.
    auto picture =
        std::make_unique<platform::TBitmap>(Run.World->Def().Width, Run.World->Def().Height);
    Run.World->DrawPicture(picture->Canvas());
    return picture;
  });
}

py::bytes TSteppedWorld::Png() {
  // The temporary picture lives until this statement ends, long enough for the encoder to read its
  // surface.
  const TResult<std::vector<std::uint8_t>> png = EncodePng(Picture()->Data());
  if (!png) throw std::runtime_error(png.Message);
  return py::bytes(reinterpret_cast<const char*>(png.Value->data()), png.Value->size());
}
