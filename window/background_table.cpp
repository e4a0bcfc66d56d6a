/*
 * Runs a batch on a thread of its own and hands its outcome back under a lock. Write stores
 * Outcome before it sets Over, so a caller that has seen Finished() reads the final Result().
 */
#include "background_table.h"

#include "output_file.h"
#include "setting_values.h"

TBackgroundTable::TBackgroundTable(TBatchOptions options, std::string path)
    : Options(std::move(options)),
      File(std::move(path)),
      WorkTotal(Options.Shard.Size(Options.Sweep.RunCount()) * WorkPerRun(Options)),
      Worker([this] { Write(); }) {}

// The worker's token comes from Stop, not from the jthread, so the jthread's own stop request
// would not reach the batch; its destructor then joins.
TBackgroundTable::~TBackgroundTable() { Cancel(); }

TBatchOutcome TBackgroundTable::Result() const {
  std::lock_guard lock(Guard);
  return Outcome;
}

void TBackgroundTable::Write() {
  TBatchOutcome outcome;
  // Nothing may leave the thread: what goes wrong is the write's failure.
  try {
    if (auto file = TOutputFile::Create(File)) {
      TOutputFile& out = **file.Value;
      TBatchPlan plan;
      plan.Progress = [this](std::uint64_t done, std::uint64_t) { WorkDone.store(done); };
      outcome = RunBatch(Options, {out.Stream(), nullptr, {}}, plan, Stop.get_token());
      // A stopped or failed batch skips the commit and keeps its own outcome.
      if (outcome.Value == TBatchEnd::Done)
        if (TOutcome committed = out.Commit(); !committed)
          outcome = TBatchOutcome::Failed(committed.Message);
    } else {
      outcome = TBatchOutcome::Failed(file.Message);
    }
  } catch (const std::exception& failure) {
    outcome = TBatchOutcome::Failed("cannot write " + Quoted(File) + ": " + failure.what());
  }
  {
    std::lock_guard lock(Guard);
    Outcome = outcome;
  }
  Over.store(true);
}
