/*
 * Writes a sweep's rows, grids and pictures so that an interrupted sweep can go on where it
 * stopped. WriteSweep opens the files, lets RunBatch fill them through Tables, and ends with
 * Commit or Abandon. While runs are written, RunsWritten notes each point where the files end with
 * a whole run, and Record saves that point, with sizes and hashes, in a record beside the output.
 * With --resume, Open compares that record with the present arguments and TakeOver compares it
 * with the files; what does not hold up is refused or started from the beginning. An empty
 * RecordPath means that no record is kept.
 */
#include "batch_files.h"

#include <sys/stat.h>

#include <fstream>

#include "batch_csv.h"
#include "cell.h"
#include "processors.h"
#include "run_file.h"
#include "run_memory.h"
#include "setting_values.h"
#include "sweep_part.h"

namespace {

// True when the finished file at `path` has exactly `bytes` bytes.
bool HasSize(const std::string& path, std::uint64_t bytes) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
         static_cast<std::uint64_t>(info.st_size) == bytes;
}

// The option as a message shows it. An option without a value reads "given", so it can be told
// from one that was left out.
std::string Shown(const std::map<std::string, std::string>& given, const std::string& name) {
  const auto it = given.find(name);
  if (it == given.end()) return "not given";
  return it->second.empty() ? "given" : it->second;
}

std::string Runs(std::uint64_t n) { return std::to_string(n) + (n == 1 ? " run" : " runs"); }

// A file taken over before its first run was complete holds nothing: the
// headers come with the first run.
TOutcome CheckNothingBeforeTheFirstRun(std::uint64_t bytes) {
  if (bytes == 0) return Done();
  return TOutcome::Refused("its record counts no runs, yet " + std::to_string(bytes) + " bytes");
}

// Refuses a rows file taken over that does not hold exactly the complete
// runs its record counts, in as many bytes.
TOutcome CheckRows(const TOutputFile& file, const TBatchOptions& options,
                   const TSweepRecord& record) {
  if (record.Done == 0) return CheckNothingBeforeTheFirstRun(record.OutBytes);
  std::ifstream in(file.TemporaryPath(), std::ios::binary);
  if (!in) return TOutcome::Failed("it cannot be read");
  // Two steps: reading finds faults in the rows themselves, then CheckShardRows holds them against
  // the shard's runs and the count in the record.
  const TPartRows rows = ReadPartRows(in, &options.Sweep, nullptr, options.Every);
  if (!rows.Fault.empty()) return TOutcome::Refused(rows.Fault);
  return CheckShardRows(rows, options, record.Done);
}

// The same for the grids: each run's cells, row by row, after the header.
TOutcome CheckCells(const TOutputFile& file, const TBatchOptions& options,
                    const TSweepRecord& record) {
  if (record.Done == 0) return CheckNothingBeforeTheFirstRun(record.CellsBytes);
  std::ifstream in(file.TemporaryPath(), std::ios::binary);
  if (!in) return TOutcome::Failed("it cannot be read");
  std::string line;
  std::string header = CellsHeader(SweepColumnsHeader());
  // The last character is the header's line end, which the line read back does not have.
  header.pop_back();
  if (ReadRowLine(in, line) != TRowLine::Line || line != header)
    return TOutcome::Refused("its first line is not the sweep's");
  std::uint64_t lineNumber = 1;
  for (std::uint64_t k = 0; k < record.Done; ++k) {
    // The k-th run of the shard is not the k-th of the sweep: RunIndex gives its number in the
    // whole sweep, which is the one the rows carry.
    const TSweepRun run = options.Sweep.RunAt(options.Shard.RunIndex(k));
    const std::uint64_t cells =
        static_cast<std::uint64_t>(GridCount(run.Settings.Width, run.Settings.CellSize.Stored)) *
        static_cast<std::uint64_t>(GridCount(run.Settings.Height, run.Settings.CellSize.Stored));
    for (std::uint64_t c = 0; c < cells; ++c) {
      ++lineNumber;
      if (ReadRowLine(in, line) != TRowLine::Line || RunOfRow(line) != run.Index)
        return TOutcome::Refused("line " + std::to_string(lineNumber) + ": run " +
                                 std::to_string(run.Index) + " should go on with its cell " +
                                 std::to_string(c));
    }
  }
  // An unfinished last line is refused here as well as a whole one too many: nothing but the end
  // of the file may follow the last counted run.
  if (ReadRowLine(in, line) != TRowLine::End)
    return TOutcome::Refused("it holds more than the " + Runs(record.Done) + " its record counts");
  return Done();
}

}  // namespace

// Collects every difference instead of stopping at the first, joined by semicolons. An option
// given as 100 in `a` and 200 in `b` reads "100 then, 200 now" after its name when the labels are
// "then" and "now". An empty result means that both describe the same sweep.
std::string ArgumentDifferences(const TBatchOptions& a, const std::string& aLabel,
                                const TBatchOptions& b, const std::string& bLabel,
                                TSameFiles same) {
  std::string differences;
  const auto differ = [&](std::string_view name) {
    const std::string option(name);
    differences += (differences.empty() ? "" : "; ") + option + " " + Shown(a.Given, option) + " " +
                   aLabel + ", " + Shown(b.Given, option) + " " + bLabel;
  };
  // Values count as a run takes them, however they were written (1 and 1.0,
  // 05 and 5).
  for (const TSettingShape& shape : kSettingShapes) {
    const auto numbers = [&shape](const TBatchOptions& options) {
      std::vector<double> values;
      // The lists are compared value by value in order, so the same values in another order count
      // as a difference.
      for (const TSettingValue& value : options.Sweep.Of(shape.Setting))
        values.push_back(value.Number);
      return values;
    };
    if (numbers(a) != numbers(b)) differ(shape.Option);
  }
  const auto option = [](TRequestField field) { return FieldName(field, TNaming::Options); };
  if (a.Sweep.Repeats != b.Sweep.Repeats) differ(option(TRequestField::Runs));
  if (a.Ticks != b.Ticks) differ(option(TRequestField::Ticks));
  if (a.Every != b.Every) differ(option(TRequestField::Every));
  if (a.Summary != b.Summary) differ(option(TRequestField::Summary));
  if (a.Outcomes != b.Outcomes) differ(option(TRequestField::Outcomes));
  if (a.UntilSettled != b.UntilSettled) differ(option(TRequestField::UntilSettled));
  if (same == TSameFiles::All) {
    // The other files, and which runs the rows hold.
    for (const TRequestField field : {TRequestField::Cells, TRequestField::Frame})
      if (Shown(a.Given, std::string(option(field))) != Shown(b.Given, std::string(option(field))))
        differ(option(field));
    if (a.Shard.Index != b.Shard.Index || a.Shard.Count != b.Shard.Count)
      differ(option(TRequestField::Shard));
  }
  // Mentioned only when nothing above differs. With the columns in `a` alone and the labels "then"
  // and "now" it reads "the rows start with the run's settings then, not now".
  if (differences.empty() && a.SweepColumns != b.SweepColumns)
    differences = std::string("the rows start with the run's settings ") +
                  (a.SweepColumns ? aLabel : bLabel) + ", not " +
                  (a.SweepColumns ? bLabel : aLabel);
  // A run file counts by the rows it holds, whatever its name.
  const auto aSchedule = ScheduleDigest(a);
  const auto bSchedule = ScheduleDigest(b);
  // Two runs without a schedule compare equal here, since neither has a digest.
  if (aSchedule != bSchedule)
    differences +=
        std::string(differences.empty() ? "" : "; ") +
        (!aSchedule   ? "--schedule not given " + aLabel + ", given " + bLabel
         : !bSchedule ? "--schedule given " + aLabel + ", not given " + bLabel
                      : "--schedule: the run file's rows differ " + aLabel + " and " + bLabel);
  return differences;
}

// An empty result means the sweep may go on. The program is compared before the arguments are
// parsed, so a record made by another program is reported as that and not as unreadable arguments.
std::string SweepDifferences(const TSweepRecord& record, const TBatchOptions& options) {
  if (record.Program != ThisProgram())
    return "the sweep was made by " + record.Program + ", this is " + ThisProgram();
  // The run file as the record keeps it: what the sweep ran.
  const TBatchArgs then = ParseRecordedArgs(record);
  if (!then.Value) return "the recorded arguments cannot be read (" + then.Message + ")";
  const std::string differences =
      ArgumentDifferences(*then.Value, "then", options, "now", TSameFiles::All);
  if (differences.empty()) return {};
  return "the sweep was started with other arguments: " + differences;
}

// Count is the number of runs in this shard, not in the whole sweep; First and the record's Done
// count within the same shard.
TBatchFiles::TBatchFiles(const TBatchOptions& options)
    : Options(options), Count(options.Shard.Size(options.Sweep.RunCount())) {}

// With --resume there are four ways on: the call is refused, the files are taken over, the sweep
// turns out to be finished, or a note says why it starts from the beginning. Notes already added
// stay in `notes` even when opening fails.
TResult<std::unique_ptr<TBatchFiles>> TBatchFiles::Open(const TBatchOptions& options,
                                                        std::vector<std::string>& notes) {
  using TOpened = TResult<std::unique_ptr<TBatchFiles>>;
  const auto fails = [](const std::string& option, const TOutcome& why) {
    return TOpened{std::nullopt, option + why.Message, why.Why};
  };
  std::unique_ptr<TBatchFiles> files(new TBatchFiles(options));
  // Only a sweep written to a named file gets a record, as standard output cannot be picked up
  // again later.
  const bool sweepToFile =
      options.SweepColumns && !options.Out.empty() && !IsStandardOutput(options.Out);
  if (sweepToFile) files->RecordPath = SweepRecordPath(options.Out);
  if (options.Resume) {
    // A record that cannot be read at all is refused; one that reads as no
    // record (empty, cut, edited by hand) vouches for nothing, so the sweep
    // starts anew and writes a true one in its place.
    const TResult<TFoundRecord> read = FindSweepRecord(files->RecordPath);
    if (!read) return TOpened{std::nullopt, "--resume: " + read.Message, read.Why};
    const std::optional<TSweepRecord>& record = read.Value->Record;
    std::string notARecord = read.Value->NotARecord;
    // Only a record of this same program is parsed here. One of another program goes on to
    // SweepDifferences, which names the two programs.
    if (record && record->Program == ThisProgram())
      if (const TBatchArgs then = ParseRecordedArgs(*record); !then.Value)
        notARecord = "its arguments cannot be read: " + then.Message;
    if (!notARecord.empty()) {
      notes.push_back("--resume: " + Quoted(files->RecordPath) + " is not a sweep record (" +
                      notARecord + "); the sweep starts from the beginning");
    } else if (record) {
      // A readable record with other arguments belongs to a different sweep, so the call is
      // refused; starting anew would put this sweep in the place of that one's unfinished work.
      const std::string differences = SweepDifferences(*record, options);
      if (!differences.empty())
        return TOpened::Refused("--resume: " + Quoted(options.Out) + ": " + differences);
      // Success does not mean that files were taken over: when they do not fit the record,
      // TakeOver leaves Rows and Cells empty and OpenFresh creates them.
      if (TOutcome taken = files->TakeOver(*record, notes); !taken) return fails("", taken);
      // Returning before OpenFresh keeps a finished sweep's files from being created again.
      if (files->AllDone) return {std::move(files), {}};
    } else {
      notes.push_back("--resume: " + Quoted(options.Out) +
                      " holds no interrupted sweep; the sweep starts from the beginning");
    }
  }
  if (TOutcome opened = files->OpenFresh(); !opened) return fails("", opened);
  return {std::move(files), {}};
}

// Ends in one of three states: both files held with First set to the runs they contain, AllDone
// set with no file held, or nothing held and a note that the sweep starts anew. Only a file that
// Resume reports an error for makes it fail.
TOutcome TBatchFiles::TakeOver(const TSweepRecord& record, std::vector<std::string>& notes) {
  auto rows = TOutputFile::Resume(Options.Out, record.OutBytes);
  if (!rows) return {std::nullopt, "--out: " + rows.Message, rows.Why};
  Rows = std::move(*rows.Value);
  if (!Options.CellsPath.empty()) {
    auto cells = TOutputFile::Resume(Options.CellsPath, record.CellsBytes);
    if (!cells) return {std::nullopt, "--cells: " + cells.Message, cells.Why};
    Cells = std::move(*cells.Value);
  }
  // The rows and the grids must both be there when grids are asked for; one without the other
  // cannot be continued in step.
  if (Rows && (Cells || Options.CellsPath.empty())) {
    // A record that does not count what its files hold (changed by hand, or
    // by a fault) is not taken at its word: the sweep starts anew.
    const auto changed = [](const char* what) {
      return TOutcome::Refused(std::string("the hash of ") + what +
                               " differs from its record's: it was changed after it was written");
    };
    // The hashes are compared before any row is read, so a changed file is reported as changed and
    // not by the first odd line in it.
    TOutcome agrees = Rows->Checksum() != record.OutHash ? changed("its rows")
                      : Cells && Cells->Checksum() != record.CellsHash
                          ? changed("its grids (--cells)")
                          : CheckRows(*Rows, Options, record);
    if (agrees && Cells) {
      agrees = CheckCells(*Cells, Options, record);
      if (!agrees) agrees.Message = "its grids (--cells): " + agrees.Message;
    }
    if (!agrees) {
      // OpenFresh creates only the files that are not held, so both must be let go for a true new
      // start.
      Rows.reset();
      Cells.reset();
      notes.push_back("--resume: the unfinished files of " + Quoted(Options.Out) +
                      " do not agree with their record (" + agrees.Message +
                      "); the sweep starts from the beginning");
      return Done();
    }
    // What was taken over stays whatever happens next.
    Rows->KeepUnfinished();
    if (Cells) Cells->KeepUnfinished();
    First = record.Done;
    // Keeps the start time and arguments of the first call, so that later records still describe
    // the whole sweep.
    Progress = record;
    return Done();
  }
  // One of the two may have been resumed alone; it is let go as well, so that the grids never
  // continue without their rows.
  Rows.reset();
  Cells.reset();
  // Commit records all runs before the files take their names, so a full count alone does not
  // prove that the sweep finished; the files must also stand under their final names with the
  // recorded sizes.
  if (record.Done == record.Runs && HasSize(Options.Out, record.OutBytes) &&
      (Options.CellsPath.empty() || HasSize(Options.CellsPath, record.CellsBytes))) {
    AllDone = true;
    notes.push_back("--resume: all " + std::to_string(record.Runs) + " runs of " +
                    Quoted(Options.Out) + " are done");
    return Done();
  }
  // Say what became of the files the record counts.
  std::string what;
  // The first file that explains the loss gives the message, rows before grids. With 5000 bytes
  // recorded and 4096 found in the temporary file, the note says that it was cut short.
  for (const auto& [path, bytes] :
       {std::pair{Options.Out, record.OutBytes}, std::pair{Options.CellsPath, record.CellsBytes}}) {
    if (path.empty()) continue;
    const std::string temp = TemporaryPathOf(path);
    struct stat info;
    if (stat(temp.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
        static_cast<std::uint64_t>(info.st_size) < bytes) {
      what = "the unfinished file " + Quoted(temp) + " has " + std::to_string(info.st_size) +
             " bytes, fewer than the " + std::to_string(bytes) +
             " its record counts: it was cut short";
      break;
    }
    // A file under its final name can be this sweep's only when the record counts all runs; before
    // that it is not held against the record.
    if (record.Done == record.Runs && stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
        static_cast<std::uint64_t>(info.st_size) != bytes) {
      what = Quoted(path) + " has " + std::to_string(info.st_size) + " bytes, its record " +
             std::to_string(bytes) + ": it was changed after the sweep wrote it";
      break;
    }
  }
  if (what.empty()) what = "the unfinished files of " + Quoted(Options.Out) + " are gone";
  notes.push_back("--resume: " + what + "; the sweep starts from the beginning");
  return Done();
}

// Runs after a takeover too, and then creates only what is not held yet. Its order matters: files
// first, then a trial picture, then the record, and only after the record is written are the files
// marked to be kept.
TOutcome TBatchFiles::OpenFresh() {
  const auto named = [](const std::string& option, const TOutcome& why) {
    return TOutcome{std::nullopt, option + ": " + why.Message, why.Why};
  };
  const auto create = [&](const std::string& option, const std::string& path,
                          std::unique_ptr<TOutputFile>& file) {
    auto created = TOutputFile::Create(path);
    if (!created) return named(option, {std::nullopt, created.Message, created.Why});
    file = std::move(*created.Value);
    return Done();
  };
  if (!Rows)
    if (TOutcome made = create("--out", Options.Out.empty() ? "-" : Options.Out, Rows); !made)
      return made;
  if (!Cells && !Options.CellsPath.empty())
    if (TOutcome made = create("--cells", Options.CellsPath, Cells); !made) return made;
  // The first picture to come is made now, so that a name that cannot be
  // written stops the call before a run (and before a record of it).
  if (!Options.FramePath.empty() && First < Count) {
    // The trial file is let go at the end of this block without a Commit.
    std::unique_ptr<TOutputFile> frame;
    if (TOutcome made = create(
            "--frame", FramePathFor(Options.FramePath, Options.Shard.RunIndex(First)), frame);
        !made)
      return made;
  }
  if (!Rows->IsReplaced()) RecordPath.clear();  // a stream cannot be taken over
  if (RecordPath.empty()) return Done();
  // A sweep that goes on after complete runs keeps the identity in its record; one without any
  // gets a new one from this call's arguments.
  if (First == 0) {
    Progress.Program = ThisProgram();
    Progress.Started = UtcNow();
    Progress.Args = Options.Args;
    if (Options.Schedule) {
      Progress.ScheduleSetup = ScheduleSetupText(*Options.Schedule);
      Progress.ScheduleHash = ScheduleDigest(Options);
    }
  }
  Progress.Runs = Count;
  // For a new sweep this is the point before the first run, so the first record counts no runs,
  // which CheckNothingBeforeTheFirstRun expects to go with no bytes.
  LastWhole = Boundary(First);
  TOutcome recorded = CheckRecordPlace(RecordPath);
  if (recorded) recorded = Record(*LastWhole);
  // Files started now go; files taken over stay.
  if (!recorded) return named("--out", recorded);
  Rows->KeepUnfinished();
  if (Cells) Cells->KeepUnfinished();
  return Done();
}

// The tables point into this object's files and the callback holds `this`, so the object must
// outlive the batch that writes through them.
TBatchTables TBatchFiles::Tables() {
  return {Rows->Stream(), Cells ? &Cells->Stream() : nullptr,
          [this](std::uint64_t runs) { return RunsWritten(runs); }};
}

// Only meaningful while the files end with a whole run, since the sizes and hashes are taken as
// they are now. Without grids the hash is that of no data.
TBatchFiles::TBoundary TBatchFiles::Boundary(std::uint64_t runs) const {
  return {runs, Rows->Size(), Rows->Checksum(), Cells ? Cells->Size() : 0,
          Cells ? Cells->Checksum() : TChecksum().Value()};
}

// `runs` counts from the shard's first run and includes those taken over. The point is noted after
// every call, but recorded at most about once a second because each record waits for the disk.
// After a sudden stop, the runs finished since the last record are made again.
TOutcome TBatchFiles::RunsWritten(std::uint64_t runs) {
  // The files end with a whole run here: what a record may count.
  LastWhole = Boundary(runs);
  if (RecordPath.empty() || std::chrono::steady_clock::now() - LastRecord < std::chrono::seconds(1))
    return Done();
  return Record(*LastWhole);
}

TOutcome TBatchFiles::Record(const TBoundary& whole) {
  // What the record calls done must be on disk first, or a power cut could
  // leave a record of runs that the files lost.
  if (TOutcome synced = Rows->Sync(); !synced) return synced;
  if (Cells)
    if (TOutcome synced = Cells->Sync(); !synced) return synced;
  // No picture file is held open here to be synced by itself, so the file system they lie on is
  // synced, and only when runs were added to those taken over.
  if (!Options.FramePath.empty() && whole.Runs > First)
    if (TOutcome synced = SyncFileSystemOf(FramePathFor(Options.FramePath, 0)); !synced)
      return synced;
  Progress.Done = whole.Runs;
  Progress.OutBytes = whole.OutBytes;
  Progress.OutHash = whole.OutHash;
  Progress.CellsBytes = whole.CellsBytes;
  Progress.CellsHash = whole.CellsHash;
  if (TOutcome written = WriteSweepRecord(RecordPath, Progress); !written) return written;
  // Moved on only after a successful write, so a failed one does not delay the next attempt.
  LastRecord = std::chrono::steady_clock::now();
  return Done();
}

TOutcome TBatchFiles::Commit() {
  // Recorded before the files take their names: if the call is stopped in between, --resume finds
  // complete unfinished files and has no runs left to make.
  if (!RecordPath.empty())
    if (TOutcome recorded = Record(Boundary(Count)); !recorded) return recorded;
  // Every file written out before any takes its name: one that fails leaves
  // none of them behind.
  if (TOutcome flushed = Rows->Flush(); !flushed) return flushed;
  if (Cells)
    if (TOutcome flushed = Cells->Flush(); !flushed) return flushed;
  if (TOutcome committed = Rows->Commit(); !committed) return committed;
  return Cells ? Cells->Commit() : Done();
}

// Returns the message for the user. A write failure of the files comes before the given error, as
// it is the likelier cause of it; without a record there is nothing to resume and the message
// stands alone.
std::string TBatchFiles::Abandon(const std::string& error) {
  std::string message = Rows->Failure();
  if (message.empty() && Cells) message = Cells->Failure();
  if (message.empty()) message = error;
  if (RecordPath.empty()) return message;
  // The runs written whole are recorded, not the part of a run that failed;
  // what was recorded stands when the files cannot be trusted any more.
  if (Rows->Failure().empty() && (!Cells || Cells->Failure().empty()) && LastWhole)
    Record(*LastWhole);
  // With 37 of 100 runs recorded it ends "37 of 100 runs are kept", the count being the one in the
  // record.
  return message + "\n" + std::to_string(Progress.Done) + " of " + std::to_string(Count) +
         " runs are kept; the same command with --resume goes on from there";
}

// The notes are passed on even when opening fails, so the user sees them before the error. An end
// other than Done, a requested stop included, goes through Abandon and is returned as a failure
// that says what was kept.
TBatchOutcome WriteSweep(const TBatchOptions& options,
                         const std::function<void(const std::string&)>& note,
                         const TProgress& progress, std::stop_token stop) {
  std::vector<std::string> notes = options.Notes;
  TResult<std::unique_ptr<TBatchFiles>> opened = TBatchFiles::Open(options, notes);
  for (const std::string& text : notes) note(text);
  if (!opened) return {std::nullopt, std::move(opened.Message), opened.Why};
  TBatchFiles& files = **opened.Value;
  if (files.Finished()) return {TBatchEnd::Done, {}};

  const std::uint64_t runs = options.Shard.Size(options.Sweep.RunCount());
  const std::uint64_t first = files.RunsTakenOver();
  const unsigned wanted = options.Jobs ? options.Jobs : platform::UsableProcessors();
  // No more jobs than runs left: with 8 wanted and 97 of 100 runs done, 3 are asked for. The lower
  // bound of 1 covers a takeover with no runs left, which still has to reach Commit. The memory at
  // hand may lower the number further.
  const TJobsChoice jobs = JobsThatFit(static_cast<unsigned>(std::min<std::uint64_t>(
                                           wanted, std::max<std::uint64_t>(runs - first, 1))),
                                       RunMemory(options), AvailableMemoryNow());
  if (!jobs.Note.empty()) note("--jobs: " + jobs.Note);

  TBatchPlan plan;
  plan.First = first;
  plan.Jobs = jobs.Jobs;
  plan.Progress = progress;
  const TBatchOutcome outcome = RunBatch(options, files.Tables(), plan, stop);
  if (outcome.Value != TBatchEnd::Done)
    return TBatchOutcome::Failed(files.Abandon(outcome.Message));
  if (TOutcome committed = files.Commit(); !committed)
    return TBatchOutcome::Failed(std::move(committed.Message));
  return outcome;
}
