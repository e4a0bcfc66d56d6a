#include "sweep_table.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <limits>
#include <mutex>
#include <thread>

#include "batch_csv.h"
#include "measures.h"
#include "processors.h"
#include "run_csv.h"
#include "run_ticks.h"
#include "setup_settings.h"
#include "text.h"

namespace {

// Columns of reals even when every value happens to be whole (all prices at
// scale 1): the prices, the measures of reals, the settings that are real
// numbers, and where a run settled, which is NaN for one that did not.
bool IsRealColumn(std::string_view name) {
  if (name == "price" || name == "settled_at" || name == "period") return true;
  if (const auto measure = MeasureColumnIsReal(name)) return *measure;
  const auto setting = SettingNamed(name);
  return setting && ShapeOf(*setting).Real;
}

// The rows per tick of a run: its markets as stored, or one summary row.
std::uint64_t RowsPerTick(const TBatchOptions& options, const TRunSettings& settings) {
  if (options.Summary) return 1;
  // Settings that fail the check give zero rows, so such a run's start equals the start of the
  // next.
  const TSetupCheck check = CheckSetupSettings(settings.Markets.Text, settings.CellSize.Text);
  return check.Value ? check.Value->MarketCount : 0;
}

// Writes the rows of one run into the table's rows `first` to `end` - 1,
// never past them.
class TRunWriter {
 public:
  // The run's index and swept settings are the same in all of its rows, so they are converted once
  // here. Without sweep columns Lead stays empty and a row begins with the tick.
  TRunWriter(const TBatchOptions& options, std::span<const TColumnValues> columns,
             const TSweepRun& run, std::uint64_t first, std::uint64_t end)
      : Columns(columns), Row(first), End(end) {
    if (!options.SweepColumns) return;
    Lead.push_back(static_cast<double>(run.Index));
    for (const TRunSetting setting : kSweptSettings) Lead.push_back(run.Settings.Value(setting));
  }

  /// False, writing nothing, when the rows would not fit in the run's place.
  bool Markets(std::uint32_t tick, const std::vector<TMarketRow>& markets) {
    // Row never passes End, so the unsigned difference cannot wrap. With 4 rows left, 5 markets
    // are refused before the first of them is written.
    if (markets.size() > End - Row) return false;
    for (std::size_t k = 0; k < markets.size(); ++k) {
      const TMarketRow& m = markets[k];
      Put(std::array{static_cast<double>(tick), static_cast<double>(k), static_cast<double>(m.X),
                     static_cast<double>(m.Y), static_cast<double>(m.Cells), m.Price});
    }
    return true;
  }

  bool Summary(std::uint32_t tick, const TTickSummary& summary) {
    if (Row == End) return false;
    Put(SummaryRow(tick, summary));
    return true;
  }

  /// Whether the run's place is filled.
  bool Filled() const { return Row == End; }

 private:
  // One row: the run's leading values, then `fields`. Every whole number a
  // row holds is exact as a double (below 2^53), so it passes through one.
  void Put(std::span<const double> fields) {
    // The counter runs on across both loops below, so Lead and fields together must supply one
    // value per column, in TableColumns' order.
    std::size_t c = 0;
    const auto put = [&](double value) {
      std::visit(
          [&](auto* column) {
            using T = std::remove_pointer_t<decltype(column)>;
            column[Row] = static_cast<T>(value);
          },
          Columns[c++]);
    };
    for (const double value : Lead) put(value);
    for (const double value : fields) put(value);
    ++Row;
  }

  std::span<const TColumnValues> Columns;
  std::vector<double> Lead;
  std::uint64_t Row;
  const std::uint64_t End;
};

}  // namespace

std::vector<TTableColumn> TableColumns(const TBatchOptions& options) {
  const std::string lead = options.SweepColumns ? SweepColumnsHeader() : std::string();
  const std::string header =
      options.Outcomes ? OutcomesHeader(lead) : TicksHeader(lead, options.Summary);
  std::vector<TTableColumn> columns;
  for (std::string_view name : SplitList(std::string_view(header).substr(0, header.size() - 1)))
    columns.push_back({std::string(name), IsRealColumn(name)});
  return columns;
}

std::vector<TTableColumn> SummaryColumns() {
  TBatchOptions summary;
  summary.Summary = true;
  return TableColumns(summary);
}

TSummaryValues SummaryRow(std::uint32_t tick, const TTickSummary& summary) {
  TSummaryValues row{static_cast<double>(tick)};
  for (std::size_t k = 0; k < kMeasureCount; ++k)
    row[1 + k] = MeasureValue(kMeasureShapes[k], summary);
  return row;
}

std::vector<std::uint64_t> TableRowStarts(const TBatchOptions& options,
                                          std::span<const TRunOutcome> settled) {
  const std::uint64_t count = options.Shard.Size(options.Sweep.RunCount());
  std::vector<std::uint64_t> starts{0};
  starts.reserve(count + 1);
  for (std::uint64_t k = 0; k < count; ++k) {
    if (options.Outcomes) {
      starts.push_back(k + 1);
      continue;
    }
    const TSweepRun run = options.Sweep.RunAt(options.Shard.RunIndex(k));
    const int ticks = settled.empty() ? options.Ticks : static_cast<int>(settled[k].Ticks);
    starts.push_back(starts.back() +
                     WrittenTicks(ticks, options.Every) * RowsPerTick(options, run.Settings));
  }
  return starts;
}

namespace {

// What one run of a shard does with its world, set up (`k` its index in
// the shard); it counts its ticks in `work` and tells why it failed, or
// nothing.
using TEachRun = std::function<std::string(std::uint64_t k, const TSweepRun& run, TRunWorld& world,
                                           std::atomic<std::uint64_t>& work,
                                           const std::function<bool()>& stopped)>;

// Sets up every run of the options' shard and does `each` with it, some
// runs at a time, with the progress report on the calling thread (a setup
// counts one); a failed run stops the others.
TBatchOutcome ForEachRun(const TBatchOptions& options, const TBatchPlan& plan, std::stop_token stop,
                         const TEachRun& each) {
  const std::uint64_t count = options.Shard.Size(options.Sweep.RunCount());
  unsigned jobs = plan.Jobs ? plan.Jobs : options.Jobs;
  if (jobs == 0) jobs = platform::UsableProcessors();
  jobs = static_cast<unsigned>(std::min<std::uint64_t>(jobs, std::max<std::uint64_t>(count, 1)));

  std::atomic<std::uint64_t> work{0};
  std::atomic<std::uint64_t> next{0};
  std::atomic<unsigned> running{jobs};
  std::mutex doneMutex;
  std::condition_variable done;  // the last worker has ended
  std::stop_source halt;         // a failed run stops the others
  std::mutex failure;
  std::string error;  // of the first run that failed
  const auto fail = [&](std::uint64_t k, const std::string& why) {
    const std::lock_guard lock(failure);
    if (error.empty()) error = "run " + std::to_string(options.Shard.RunIndex(k)) + ": " + why;
    halt.request_stop();
  };
  const std::function<bool()> stopped = [&] {
    return stop.stop_requested() || halt.stop_requested();
  };
  const auto compute = [&] {
    for (std::uint64_t k; !stopped() && (k = next.fetch_add(1)) < count;) {
      try {
        const TSweepRun run = options.Sweep.RunAt(options.Shard.RunIndex(k));
        TResult<TRunWorld> world = SetUpWorld(run.Settings);
        if (!world) {
          fail(k, world.Message);
          break;
        }
        work.fetch_add(1, std::memory_order_relaxed);
        if (std::string why = each(k, run, *world.Value, work, stopped); !why.empty()) {
          fail(k, why);
          break;
        }
      } catch (const std::exception& e) {
        fail(k, e.what());
      }
    }
    if (running.fetch_sub(1) == 1) {
      const std::lock_guard lock(doneMutex);
      done.notify_all();
    }
  };

  const std::uint64_t total = count * WorkPerRun(options);
  {
    std::vector<std::jthread> workers;
    for (unsigned j = 0; j < jobs; ++j) workers.emplace_back(compute);
    // The progress report, on the calling thread, until the workers are done.
    std::unique_lock lock(doneMutex);
    while (!done.wait_for(lock, std::chrono::milliseconds(50), [&] { return running.load() == 0; }))
      if (plan.Progress) {
        lock.unlock();
        plan.Progress(work.load(), total);
        lock.lock();
      }
  }
  if (!error.empty()) return TBatchOutcome::Failed(error);
  if (stop.stop_requested() || work.load() < total) return {TBatchEnd::Stopped, {}};
  if (plan.Progress) plan.Progress(total, total);
  return {TBatchEnd::Done, {}};
}

std::span<const TScheduledChange> ChangesOf(const TBatchOptions& options) {
  return options.Schedule ? std::span<const TScheduledChange>(options.Schedule->Changes)
                          : std::span<const TScheduledChange>();
}

}  // namespace

TBatchOutcome FillTable(const TBatchOptions& options, const std::vector<std::uint64_t>& starts,
                        std::span<const TColumnValues> columns, const TBatchPlan& plan,
                        std::stop_token stop, std::span<const TRunOutcome> settled) {
  return ForEachRun(
      options, plan, stop,
      [&](std::uint64_t k, const TSweepRun& run, TRunWorld& world, std::atomic<std::uint64_t>& work,
          const std::function<bool()>& stopped) {
        TRunWriter writer(options, columns, run, starts[k], starts[k + 1]);
        // A run until settled ends where it settled: its ticks are known.
        const int ticks = settled.empty() ? options.Ticks : static_cast<int>(settled[k].Ticks);
        bool fits = true;
        const bool whole = TickRun(world, ChangesOf(options), ticks, options.Every,
                                   [&](std::uint32_t tick, const std::vector<TMarketRow>* markets) {
                                     work.fetch_add(1, std::memory_order_relaxed);
                                     if (markets)
                                       fits = options.Summary
                                                  ? writer.Summary(tick, Summarize(*markets))
                                                  : writer.Markets(tick, *markets);
                                     return fits && !stopped();
                                   });
        if (whole) work.fetch_add(static_cast<std::uint64_t>(options.Ticks - ticks));
        // A run fills its place in the table exactly, or the table would lie.
        if (!fits || (whole && !writer.Filled()))
          return std::string("its rows do not fill its place in the table");
        return std::string();
      });
}

TBatchOutcome SweepOutcomes(const TBatchOptions& options, std::vector<TRunOutcome>& outcomes,
                            const TBatchPlan& plan, std::stop_token stop) {
  outcomes.assign(options.Shard.Size(options.Sweep.RunCount()), TRunOutcome{});
  return ForEachRun(
      options, plan, stop,
      [&](std::uint64_t k, const TSweepRun&, TRunWorld& world, std::atomic<std::uint64_t>& work,
          const std::function<bool()>& stopped) {
        TRunTicker ticker(world, ChangesOf(options), options.Ticks, options.Every);
        ticker.WatchSettling(true);
        while (!stopped() && ticker.Tick()) work.fetch_add(1, std::memory_order_relaxed);
        if (stopped()) return std::string();
        // The ticks a settled run did not need count as done.
        work.fetch_add(static_cast<std::uint64_t>(options.Ticks - ticker.TicksDone()));
        outcomes[k] = ticker.Outcome();
        return std::string();
      });
}

void FillOutcomeTable(const TBatchOptions& options, std::span<const TRunOutcome> outcomes,
                      std::span<const TColumnValues> columns) {
  const double none = std::numeric_limits<double>::quiet_NaN();
  for (std::uint64_t k = 0; k < outcomes.size(); ++k) {
    const TSweepRun run = options.Sweep.RunAt(options.Shard.RunIndex(k));
    const TRunOutcome& o = outcomes[k];
    std::vector<double> row{static_cast<double>(run.Index)};
    for (const TRunSetting setting : kSweptSettings) row.push_back(run.Settings.Value(setting));
    row.insert(row.end(), {static_cast<double>(o.Ticks), o.Settled ? 1.0 : 0.0,
                           o.Settled ? static_cast<double>(o.Settled->At) : none,
                           o.Settled ? static_cast<double>(o.Settled->Period) : none});
    for (const TMeasureShape& shape : kMeasureShapes)
      for (const TCycleTake take : kCycleTakes) row.push_back(CycleValue(shape, o, take));
    row.push_back(static_cast<double>(o.Survivors));
    for (std::size_t c = 0; c < row.size(); ++c)
      std::visit(
          [&](auto* column) {
            using T = std::remove_pointer_t<decltype(column)>;
            column[k] = static_cast<T>(row[c]);
          },
          columns[c]);
  }
}
