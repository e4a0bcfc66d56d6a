#include "background_table.h"

#include "output_file.h"
#include "setting_values.h"

TBackgroundTable::TBackgroundTable(TBatchOptions options, std::string path)
    : Options(std::move(options)),
      File(std::move(path)),
      WorkTotal(Options.Shard.Size(Options.Sweep.RunCount()) * WorkPerRun(Options)),
      Worker([this] { Write(); }) {}

TBackgroundTable::~TBackgroundTable() { Cancel(); }

TBatchEnd TBackgroundTable::End() const {
  std::lock_guard lock(Guard);
  return Outcome.End;
}

std::string TBackgroundTable::Error() const {
  std::lock_guard lock(Guard);
  return Outcome.Error;
}

void TBackgroundTable::Write() {
  TBatchOutcome outcome;
  // Nothing may leave the thread: what goes wrong is the write's failure.
  try {
    std::string error;
    if (const auto file = TOutputFile::Create(File, error)) {
      TBatchPlan plan;
      plan.Progress = [this](std::uint64_t done, std::uint64_t) { WorkDone.store(done); };
      outcome = RunBatch(Options, {file->Stream(), nullptr, {}}, plan, Stop.get_token());
      if (outcome.End == TBatchEnd::Done && !file->Commit(error))
        outcome = {TBatchEnd::Failed, error};
    } else {
      outcome = {TBatchEnd::Failed, error};
    }
  } catch (const std::exception& failure) {
    outcome = {TBatchEnd::Failed, "cannot write " + Quoted(File) + ": " + failure.what()};
  }
  {
    std::lock_guard lock(Guard);
    Outcome = outcome;
  }
  Over.store(true);
}
