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

void SnapshotMarkets(const TMovePlate& plate, std::vector<TMarketRow>& rows) {
  rows.clear();
  for (const auto& market : *plate.Markets)
    rows.push_back({market->PositionX, market->PositionY, market->Customers - 1, market->Price});
}

std::string WriteFrame(const TMovePlate& plate, const std::string& path) {
  std::string error;
  const auto png = EncodePng(plate.BackBitmap->Data(), error);
  if (!png) return error;
  const auto file = TOutputFile::Create(path, error);
  if (!file) return error;
  file->Stream().write(reinterpret_cast<const char*>(png->data()),
                       static_cast<std::streamsize>(png->size()));
  if (!file->Commit(error)) return error;
  return {};
}

}  // namespace

TRunOutput RunOne(const TBatchOptions& options, const TSweepRun& run,
                  std::atomic<std::uint64_t>& work, const std::atomic<bool>& stop) {
  TRunOutput out;
  try {
    const TScenario scenario{.Markets = run.Markets.Text,
                             .CellSize = run.CellSize.Text,
                             .Scale = run.Scale,
                             .TravelRate = run.TravelRate,
                             .ProdCost = run.ProdCost,
                             .Seed = run.Seed,
                             .Width = options.Width,
                             .Height = options.Height};
    std::string message;
    const auto plate = SetUpScenario(scenario, message);
    if (!plate) {
      out.Error = message;
      return out;
    }
    work.fetch_add(1, std::memory_order_relaxed);

    const std::string prefix = options.SweepColumns ? SweepColumnsOf(run) : std::string();
    std::vector<TMarketRow> markets;
    for (int t = 0; t < options.Ticks; ++t) {
      if (stop.load(std::memory_order_relaxed)) {
        out.Error = "stopped";
        return out;
      }
      // The step count the window shows for this tick.
      const std::uint32_t tick = plate->StepCount;
      plate->Timer1Timer();
      SnapshotMarkets(*plate, markets);
      if (options.Summary) {
        AppendSummaryRow(out.Rows, prefix, tick, Summarize(markets));
      } else {
        AppendMarketRows(out.Rows, prefix, tick, markets);
      }
      work.fetch_add(1, std::memory_order_relaxed);
    }

    if (!options.CellsPath.empty()) {
      for (const auto& row : plate->Cells)
        for (const TCell& cell : row)
          AppendCellRow(out.Cells, prefix, cell.ReihPosY, cell.SpaltPosX, cell.MarketIndex);
    }
    if (!options.FramePath.empty())
      out.Error = WriteFrame(*plate, FramePathFor(options.FramePath, run.Index));
  } catch (const std::exception& e) {
    out.Error = e.what();
  }
  return out;
}

std::string RunBatch(const TBatchOptions& options, std::ostream& rows, std::ostream* cells,
                     const TProgress& progress) {
  const std::uint64_t count = options.Shard.Size(options.Sweep.RunCount());
  const std::string header = options.SweepColumns ? SweepColumnsHeader() : std::string();
  rows << TicksHeader(header, options.Summary);
  if (cells) *cells << CellsHeader(header);

  unsigned jobs = options.Jobs ? options.Jobs : std::max(1u, std::thread::hardware_concurrency());
  jobs = static_cast<unsigned>(std::min<std::uint64_t>(jobs, std::max<std::uint64_t>(count, 1)));
  // A run starts only while it is less than this far ahead of the writer, so
  // finished rows never pile up behind one slow run.
  const std::uint64_t window = 4 * static_cast<std::uint64_t>(jobs);
  const std::uint64_t total = count * WorkPerRun(options);

  std::mutex mutex;
  std::condition_variable changed;
  std::map<std::uint64_t, TRunOutput> finished;  // by position in the shard
  std::uint64_t next = 0;
  std::uint64_t written = 0;
  std::atomic<bool> stop{false};
  std::atomic<std::uint64_t> work{0};

  const auto worker = [&] {
    for (;;) {
      std::uint64_t k = 0;
      {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return stop || next >= count || next < written + window; });
        if (stop || next >= count) return;
        k = next++;
      }
      TRunOutput out = RunOne(options, options.Sweep.RunAt(options.Shard.RunIndex(k)), work, stop);
      {
        std::lock_guard lock(mutex);
        finished.emplace(k, std::move(out));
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
        const bool ready = changed.wait_for(lock, std::chrono::milliseconds(200),
                                            [&] { return finished.contains(written); });
        if (!ready) {
          lock.unlock();
          if (progress) progress(work.load(), total);
          continue;
        }
        TRunOutput out = std::move(finished.extract(written).mapped());
        lock.unlock();
        if (!out.Error.empty()) {
          error = "run " + std::to_string(options.Shard.RunIndex(written)) + ": " + out.Error;
          break;
        }
        rows << out.Rows;
        if (cells) *cells << out.Cells;
        if (!rows || (cells && !*cells)) {
          error = "writing the output failed";
          break;
        }
        {
          std::lock_guard guard(mutex);
          ++written;
        }
        changed.notify_all();
        if (progress) progress(work.load(), total);
      }
    } catch (const std::exception& e) {
      error = e.what();
    }
    {
      std::lock_guard lock(mutex);
      stop = true;  // lets waiting workers go; the threads join here
    }
    changed.notify_all();
  }
  return error;
}
