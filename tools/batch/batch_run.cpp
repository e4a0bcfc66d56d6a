/*
 * Runs one shard of a sweep on several threads while the calling thread does the writing. Workers
 * take positions in the shard in rising order, simulate the run behind each and leave its rows,
 * grid and error in a slot, an entry of a map guarded by one mutex. The calling thread empties
 * only the slot of the lowest unwritten position, so the output order does not depend on which run
 * finishes first. One condition variable wakes both sides, each wait with its own predicate. A
 * failure or the end of the work sets a stop flag, which workers see at their next hand-over or
 * claim.
 */
#include "batch_run.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "batch_csv.h"
#include "output_file.h"
#include "png_frame.h"
#include "scenario.h"

namespace {

std::string WriteFrame(const TMovePlate& plate, const std::string& path) {
  std::string error;
  const auto png = EncodePng(plate.BackBitmap->Data(), error);
  if (!png) return error;
  const auto file = TOutputFile::Create(path, error);
  if (!file) return error;
  // The stream is not checked here: a failed write leaves its error state set, and Commit then
  // refuses to rename the file.
  file->Stream().write(reinterpret_cast<const char*>(png->data()),
                       static_cast<std::streamsize>(png->size()));
  if (!file->Commit(error)) return error;
  return {};
}

}  // namespace

TScenario ScenarioOf(const TBatchOptions& options, const TSweepRun& run) {
  return {.Markets = run.Markets.Text,
          .CellSize = run.CellSize.Text,
          .Scale = run.Scale,
          .TravelRate = run.TravelRate,
          .ProdCost = run.ProdCost,
          .Seed = run.Seed,
          .Width = options.Width,
          .Height = options.Height};
}

std::string RunOne(const TBatchOptions& options, const TSweepRun& run, const TRowsSink& sink,
                   std::string& cells, std::atomic<std::uint64_t>& work) {
  try {
    std::string message;
    const auto plate = SetUpScenario(ScenarioOf(options, run), message);
    if (!plate) return message;
    work.fetch_add(1, std::memory_order_relaxed);

    const std::string prefix = options.SweepColumns ? SweepColumnsOf(run) : std::string();
    std::vector<TMarketRow> markets;
    std::string rows;
    for (int t = 0; t < options.Ticks; ++t) {
      // The step count the window shows for this tick.
      const std::uint32_t tick = plate->StepCount;
      plate->Timer1Timer();
      MarketRowsOf(*plate, markets);
      if (options.Summary) {
        AppendSummaryRow(rows, prefix, tick, Summarize(markets));
      } else {
        AppendMarketRows(rows, prefix, tick, markets);
      }
      work.fetch_add(1, std::memory_order_relaxed);
      // The sink of RunBatch returns false only once the stop flag is set, after the writing loop
      // has ended, so this text is not what RunBatch reports.
      if (!sink(rows, false)) return "stopped";
    }
    // Rows short of a full piece are still in `rows`; without this last call they would be lost.
    if (!sink(rows, true)) return "stopped";

    if (!options.CellsPath.empty()) AppendCellRows(cells, prefix, *plate);
    if (!options.FramePath.empty())
      return WriteFrame(*plate, FramePathFor(options.FramePath, run.Index));
  } catch (const std::exception& e) {
    // Turned into text because an exception that leaves a thread's function ends the whole
    // program.
    return e.what();
  }
  return {};
}

std::string RunBatch(const TBatchOptions& options, std::ostream& rows, std::ostream* cells,
                     const TProgress& progress, const TStreamLimits& limits) {
  const std::uint64_t count = options.Shard.Size(options.Sweep.RunCount());
  const std::string header = options.SweepColumns ? SweepColumnsHeader() : std::string();
  rows << TicksHeader(header, options.Summary);
  if (cells) *cells << CellsHeader(header);

  unsigned jobs = options.Jobs ? options.Jobs : std::max(1u, std::thread::hardware_concurrency());
  // No more threads than runs, but at least one: 8 jobs for 3 runs become 3, and for an empty
  // shard 1.
  jobs = static_cast<unsigned>(std::min<std::uint64_t>(jobs, std::max<std::uint64_t>(count, 1)));
  // A run starts only while it is less than this far ahead of the writer.
  const std::uint64_t window = 4 * static_cast<std::uint64_t>(jobs);
  const std::uint64_t total = count * WorkPerRun(options);

  // What a run has handed over and the writer has not written yet.
  struct TSlot {
    std::string Rows;
    std::string Cells;
    std::string Error;
    bool Done = false;
  };
  std::mutex mutex;
  std::condition_variable changed;
  std::map<std::uint64_t, TSlot> slots;  // by position in the shard
  std::uint64_t next = 0;
  std::uint64_t written = 0;
  bool stop = false;
  std::atomic<bool> stopping{false};  // the same, to look at without the lock
  std::atomic<std::uint64_t> work{0};

  const auto worker = [&] {
    for (;;) {
      std::uint64_t k = 0;
      {
        std::unique_lock lock(mutex);
        // With 2 jobs the window is 8: while run 5 is being written, positions up to 12 may start.
        // This limits how many slots exist at once.
        changed.wait(lock, [&] { return stop || next >= count || next < written + window; });
        if (stop || next >= count) return;
        k = next++;
        slots[k];
      }
      const TRowsSink sink = [&, k](std::string& piece, bool last) {
        // Reached after every tick, so a run gives up soon after a stop without taking the lock.
        if (stopping.load(std::memory_order_relaxed)) return false;
        if (!last && piece.size() < limits.Piece) return true;
        std::unique_lock lock(mutex);
        // Only the run whose turn it is streams; the others wait with a
        // little in hand, so memory stays bounded however long the runs.
        changed.wait(lock,
                     [&] { return stop || k == written || slots[k].Rows.size() < limits.Held; });
        if (stop) return false;
        // The size was tested before this append, so a waiting run may end up holding one piece
        // more than `Held`.
        slots[k].Rows += piece;
        piece.clear();
        changed.notify_all();
        return true;
      };
      std::string cellRows;
      std::string error =
          RunOne(options, options.Sweep.RunAt(options.Shard.RunIndex(k)), sink, cellRows, work);
      {
        std::lock_guard lock(mutex);
        TSlot& slot = slots[k];
        slot.Cells = std::move(cellRows);
        slot.Error = std::move(error);
        slot.Done = true;
      }
      changed.notify_all();
    }
  };

  std::string error;
  {
    std::vector<std::jthread> threads;
    for (unsigned j = 0; j < jobs; ++j) threads.emplace_back(worker);
    try {
      while (written < count) {
        std::unique_lock lock(mutex);
        const auto ready = [&] {
          const auto slot = slots.find(written);
          // A finished run counts even without rows, or a run that failed in its setup would never
          // be noticed.
          return slot != slots.end() && (slot->second.Done || !slot->second.Rows.empty());
        };
        // The timeout keeps the progress moving while the current run has nothing to hand over.
        // The lock is released first, so a slow callback does not hold up the workers.
        if (!changed.wait_for(lock, std::chrono::milliseconds(200), ready)) {
          lock.unlock();
          if (progress) progress(work.load(), total);
          continue;
        }
        TSlot& slot = slots[written];
        const bool done = slot.Done;
        const std::string failure = slot.Error;
        std::string piece = std::move(slot.Rows);
        // A moved-from string has no guaranteed content; it must be empty for `ready` and for the
        // worker's size test.
        slot.Rows.clear();
        std::string cellRows = done ? std::move(slot.Cells) : std::string();
        // Ends the life of `slot`, which is why its fields were taken out above.
        if (done) slots.erase(written);
        changed.notify_all();  // the run may hand over its next piece
        lock.unlock();

        if (!failure.empty()) {
          error = "run " + std::to_string(options.Shard.RunIndex(written)) + ": " + failure;
          break;
        }
        rows << piece;
        if (cells) *cells << cellRows;
        if (!rows || (cells && !*cells)) {
          error = "writing the output failed";
          break;
        }
        if (done) {
          {
            std::lock_guard guard(mutex);
            // Advanced only after the write, and under the lock because the workers' predicates
            // read it. This gives the next run its turn and moves the window.
            ++written;
          }
          changed.notify_all();
        }
        if (progress) progress(work.load(), total);
      }
    } catch (const std::exception& e) {
      error = e.what();
    }
    {
      std::lock_guard lock(mutex);
      // Set under the lock so that a worker between testing its predicate and going to sleep
      // cannot miss the wake-up; the join would then wait forever.
      stop = true;  // lets waiting workers go; the threads join here
      stopping = true;
    }
    changed.notify_all();
  }
  return error;
}
