/*
 * Spreads the runs of a sweep over worker threads while the calling thread alone writes the
 * tables. RunBatch starts the workers; each takes runs from a shared TRunHandOver, computes them
 * with RunOne and hands the rows back in pieces, which WriteRuns fetches and writes to the
 * streams. The hand-over and the atomic work counter are what the threads share, and both must
 * outlive the workers. A run's failure travels as a message with its piece, and the first one the
 * writer meets ends the batch.
 */
#include "batch_run.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <optional>
#include <thread>
#include <vector>

#include "batch_csv.h"
#include "bitmap.h"
#include "output_file.h"
#include "png_frame.h"
#include "processors.h"
#include "run_memory.h"
#include "run_ticks.h"

namespace {

// The picture after the world's last tick, drawn now: the run drew none.
TOutcome WriteFrame(const TWorld& world, const std::string& path) {
  platform::TBitmap picture(world.Def().Width, world.Def().Height);
  world.DrawPicture(picture.Canvas());
  const auto png = EncodePng(picture.Data());
  if (!png) return {std::nullopt, png.Message, png.Why};
  // The PNG is complete in memory before the file is created, so a failed encoding leaves no file
  // begun.
  auto file = TOutputFile::Create(path);
  if (!file) return {std::nullopt, file.Message, file.Why};
  (*file.Value)
      ->Stream()
      .write(reinterpret_cast<const char*>(png.Value->data()),
             static_cast<std::streamsize>(png.Value->size()));
  return (*file.Value)->Commit();
}

}  // namespace

namespace {

// The span only views the changes held in `options`, which must outlive the ticker that reads
// them.
std::span<const TScheduledChange> ChangesOf(const TBatchOptions& options) {
  return options.Schedule ? std::span<const TScheduledChange>(options.Schedule->Changes)
                          : std::span<const TScheduledChange>();
}

}  // namespace

TOutcome RunOne(const TBatchOptions& options, const TSweepRun& run, const TRowsSink& sink,
                std::string& cells, std::atomic<std::uint64_t>& work) {
  try {
    TResult<TRunWorld> setUp = SetUpWorld(run.Settings);
    if (!setUp) return TOutcome::Refused(setUp.Message);
    // `world` refers into `setUp`, which has to live past the last tick: the grid and the picture
    // are read from it at the end.
    const TWorld& world = *setUp.Value->World;
    work.fetch_add(1, std::memory_order_relaxed);

    const std::string prefix = options.SweepColumns ? SweepColumnsOf(run) : std::string();
    std::string rows;
    const TTableKind kind = TableKindOf(options);
    TRunTicker ticker(*setUp.Value, ChangesOf(options), options.Ticks, options.Every);
    // Outcome rows need to know where a run settled, so settling is watched for them even when the
    // run is to go on to its last tick.
    if (options.UntilSettled || kind == TTableKind::Outcomes)
      ticker.WatchSettling(options.UntilSettled);
    while (ticker.Tick()) {
      // In an outcome sweep `rows` stays empty here, yet the sink is still called each tick, as
      // its answer is how a stop reaches the run.
      if (kind != TTableKind::Outcomes)
        AppendTickRows(ticker,
                       kind == TTableKind::Summary ? TTickRows::Summary : TTickRows::Markets,
                       prefix, rows);
      work.fetch_add(1, std::memory_order_relaxed);
      if (!sink(rows, false)) return TOutcome::Failed("stopped");
    }
    // A run that settled early has done its work: what it did not tick counts.
    work.fetch_add(static_cast<std::uint64_t>(options.Ticks - ticker.TicksDone()),
                   std::memory_order_relaxed);
    if (kind == TTableKind::Outcomes) AppendOutcomeRow(rows, prefix, ticker.Outcome());
    if (!sink(rows, true)) return TOutcome::Failed("stopped");

    if (!options.CellsPath.empty()) AppendCellRows(cells, prefix, world);
    if (!options.FramePath.empty())
      return WriteFrame(world, FramePathFor(options.FramePath, run.Index));
  } catch (const std::exception& e) {
    return TOutcome::Failed(e.what());
  }
  return Done();
}

namespace {

// Computes the runs the hand-over gives it, one after another.
void ComputeRuns(const TBatchOptions& options, TRunHandOver& handOver,
                 std::atomic<std::uint64_t>& work) {
  while (const auto k = handOver.TakeRun()) {
    const TRowsSink sink = [&handOver, k](std::string& rows, bool last) {
      return handOver.HandOver(*k, rows, last);
    };
    std::string cells;
    // `*k` counts runs within the shard; RunIndex turns it into the run's index in the whole
    // sweep.
    TOutcome ran =
        RunOne(options, options.Sweep.RunAt(options.Shard.RunIndex(*k)), sink, cells, work);
    // Success is passed on as an empty message, which is what WriteRuns tests for.
    handOver.Finish(*k, std::move(cells), ran ? std::string() : std::move(ran.Message));
  }
}

TBatchOutcome Failure(std::string error) { return TBatchOutcome::Failed(std::move(error)); }

// Writes the runs' pieces as the hand-over gives them, in run order, until
// all are written or a stop is asked for.
TBatchOutcome WriteRuns(const TBatchOptions& options, const TBatchTables& tables,
                        TRunHandOver& handOver, const std::function<void()>& showProgress,
                        const std::stop_token& stop) {
  while (!handOver.AllWritten()) {
    if (stop.stop_requested()) return {TBatchEnd::Stopped, {}};
    // The wait is short so that progress and a requested stop get their turn even while no piece
    // is ready.
    const auto piece = handOver.NextPiece(std::chrono::milliseconds(50));
    if (showProgress) showProgress();
    if (!piece) continue;
    if (!piece->Error.empty())
      return Failure("run " + std::to_string(options.Shard.RunIndex(piece->Run)) + ": " +
                     piece->Error);
    tables.Rows << piece->Rows;
    if (tables.Cells) *tables.Cells << piece->Cells;
    // The streams are checked before RunsWritten is called, so a run whose write failed is never
    // reported as written.
    if (!tables.Rows || (tables.Cells && !*tables.Cells))
      return Failure("writing the output failed");
    if (piece->Last && tables.RunsWritten)
      if (TOutcome recorded = tables.RunsWritten(piece->Run + 1); !recorded)
        return Failure(std::move(recorded.Message));
  }
  return {TBatchEnd::Done, {}};
}

}  // namespace

TBatchOutcome RunBatch(const TBatchOptions& options, const TBatchTables& tables,
                       const TBatchPlan& plan, std::stop_token stop) {
  const std::uint64_t count = options.Shard.Size(options.Sweep.RunCount());
  if (plan.First == 0) {
    const std::string prefix = options.SweepColumns ? SweepColumnsHeader() : std::string();
    tables.Rows << (options.Outcomes ? OutcomesHeader(prefix)
                                     : TicksHeader(prefix, options.Summary));
    if (tables.Cells) *tables.Cells << CellsHeader(prefix);
  }
  // The min keeps the unsigned subtraction from wrapping: First 12 of 10 runs leaves 0.
  const std::uint64_t left = count - std::min(plan.First, count);
  unsigned jobs = plan.Jobs ? plan.Jobs : options.Jobs;
  if (jobs == 0) jobs = platform::UsableProcessors();
  // No more threads than runs left, but at least one: 3 runs left on 8 processors take 3 threads.
  jobs = static_cast<unsigned>(std::min<std::uint64_t>(jobs, std::max<std::uint64_t>(left, 1)));

  // Work is counted in setups and ticks; runs taken over count as done.
  std::atomic<std::uint64_t> work{std::min(plan.First, count) * WorkPerRun(options)};
  const std::uint64_t total = count * WorkPerRun(options);
  const std::function<void()> showProgress =
      plan.Progress ? std::function<void()>([&] { plan.Progress(work.load(), total); })
                    : std::function<void()>();

  // A run starts only while it is less than four rounds of jobs ahead of the writer.
  TRunHandOver handOver(plan.First, count, 4 * static_cast<std::uint64_t>(jobs), plan.Limits);
  TBatchOutcome outcome;
  {
    std::vector<std::jthread> workers;
    for (unsigned j = 0; j < jobs; ++j)
      workers.emplace_back([&] { ComputeRuns(options, handOver, work); });
    // An exception, say from the progress report, is turned into a failure here so that Stop is
    // still reached before the workers are joined.
    try {
      outcome = WriteRuns(options, tables, handOver, showProgress, stop);
    } catch (const std::exception& e) {
      outcome = Failure(e.what());
    }
    handOver.Stop();  // lets waiting workers go; they join here
  }
  // The workers have joined by now, so this last report sees the final count.
  if (showProgress && outcome.Value == TBatchEnd::Done) showProgress();
  return outcome;
}
