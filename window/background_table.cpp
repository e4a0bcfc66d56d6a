#include "background_table.h"

#include <stdexcept>

#include "batch_run.h"
#include "output_file.h"

namespace {

// Thrown from the progress report to stop the runs.
struct TCancelled : std::runtime_error {
  TCancelled() : std::runtime_error("cancelled") {}
};

}  // namespace

TBackgroundTable::TBackgroundTable(TBatchOptions options, std::string path)
    : Options(std::move(options)),
      File(std::move(path)),
      WorkTotal(Options.Shard.Size(Options.Sweep.RunCount()) * WorkPerRun(Options)),
      Worker([this] { Write(); }) {}

TBackgroundTable::~TBackgroundTable() { Cancel(); }

std::string TBackgroundTable::Error() const {
  std::lock_guard lock(Guard);
  return Failure;
}

void TBackgroundTable::Write() {
  std::string error;
  // Nothing may leave the thread: what goes wrong is the write's failure.
  try {
    if (const auto file = TOutputFile::Create(File, error)) {
      TBatchPlan plan;
      plan.Progress = [this](std::uint64_t done, std::uint64_t) {
        WorkDone.store(done);
        if (Cancelled.load()) throw TCancelled();
      };
      try {
        error = RunBatch(Options, {file->Stream(), nullptr, {}}, plan);
      } catch (const TCancelled& cancelled) {  // at the last report, past the runs
        error = cancelled.what();
      }
      if (error.empty()) file->Commit(error);
    }
  } catch (const std::exception& failure) {
    error = "cannot write \"" + File + "\": " + failure.what();
  }
  {
    std::lock_guard lock(Guard);
    Failure = error;
  }
  Over.store(true);
}
