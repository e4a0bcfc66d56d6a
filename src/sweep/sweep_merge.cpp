#include "sweep_merge.h"

#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <utility>

#include "batch_files.h"
#include "checksum.h"
#include "output_file.h"
#include "setting_values.h"
#include "sweep_part.h"
#include "sweep_record.h"

namespace {

// The most problems a refusal lists, and the most runs or shards one names.
constexpr std::size_t kMostProblems = 12;
constexpr std::uint64_t kMostNamed = 5;

std::string Count(std::uint64_t n) { return std::to_string(n); }

std::string NameOf(const TSweepPart& part) { return Quoted(part.Path); }

// The shard's runs from its `from`-th to before its `to`-th: "run 6",
// "runs 2, 6, 10 and 3 more".
std::string RunList(const TShard& shard, std::uint64_t from, std::uint64_t to) {
  std::string list = to - from == 1 ? "run " : "runs ";
  const std::uint64_t named = std::min(to - from, kMostNamed);
  for (std::uint64_t k = from; k < from + named; ++k)
    list += (k > from ? ", " : "") + Count(shard.RunIndex(k));
  if (to - from > named) list += " and " + Count(to - from - named) + " more";
  return list;
}

// The problems found, each a line naming the parts involved.
class TProblems {
 public:
  void Add(std::string problem) { Lines.push_back(std::move(problem)); }
  bool Empty() const { return Lines.empty(); }
  std::string Message() const {
    std::string message = "--merge: the parts are not one whole sweep; nothing was written:";
    for (std::size_t i = 0; i < Lines.size() && i < kMostProblems; ++i)
      message += "\n  " + Lines[i];
    if (Lines.size() > kMostProblems)
      message += "\n  and " + Count(Lines.size() - kMostProblems) + " more problems";
    return message;
  }

 private:
  std::vector<std::string> Lines;
};

// Parts whose records name different sweeps, or cut a sweep differently.
void CompareRecords(const TSweepPart& first, const TSweepPart& part, TProblems& problems) {
  const std::string names = NameOf(part) + " and " + NameOf(first);
  if (part.Record->Program != first.Record->Program) {
    problems.Add(names + " were made by different programs (" + part.Record->Program + ", " +
                 first.Record->Program + ")");
    return;
  }
  const std::string differences = ArgumentDifferences(
      *part.Options, "in " + NameOf(part), *first.Options, "in " + NameOf(first), TSameFiles::Rows);
  if (!differences.empty()) {
    problems.Add(names + " are parts of different sweeps: " + differences);
    return;
  }
  const TShard a = *part.Shard();
  const TShard b = *first.Shard();
  if (a.Count != b.Count)
    problems.Add(names + " cut the sweep differently: shard " + Count(a.Index) + "/" +
                 Count(a.Count) + " and " + Count(b.Index) + "/" + Count(b.Count));
}

// The shard a part holds: its record's, else its first run; nothing for a
// part without a record or runs.
std::optional<std::uint64_t> ShardIndexOf(const TSweepPart& part) {
  if (const auto shard = part.Shard()) return shard->Index;
  if (part.Rows.Runs.Count > 0) return part.Rows.Runs.First;
  return std::nullopt;
}

// What the parts say together about the sweep: how many runs, cut into how
// many shards, of how many ticks each.
struct TSweepShape {
  std::uint64_t Runs = 0;
  std::uint64_t Shards = 1;
  bool ShardsKnown = false;  // else every part is taken for a shard of one run
  std::uint64_t Ticks = 0;

  std::string ShardName(std::uint64_t index) const {
    return ShardsKnown ? "shard " + Count(index) + "/" + Count(Shards) : "run " + Count(index);
  }
};

TSweepShape ShapeOf(const std::vector<TSweepPart>& parts, TProblems& problems) {
  TSweepShape shape;
  const TSweepPart* stepping = nullptr;  // the first part that shows its ticks' step
  const TSweepPart* recorded = nullptr;
  for (const TSweepPart& part : parts)
    if (part.Options && !recorded) recorded = &part;
  const TSweepPart* stepped = recorded;
  if (recorded) {
    shape.Runs = recorded->Options->Sweep.RunCount();
    shape.Shards = recorded->Options->Shard.Count;
    shape.ShardsKnown = true;
    shape.Ticks = static_cast<std::uint64_t>(recorded->Options->Ticks);
  }
  for (const TSweepPart& part : parts) {
    const TPartRuns& runs = part.Rows.Runs;
    if (!recorded && part.Faults.empty() && part.Rows.Every > 0) {
      if (!stepping) {
        stepping = &part;
      } else if (part.Rows.Every != stepping->Rows.Every) {
        problems.Add(NameOf(part) + " and " + NameOf(*stepping) +
                     " are parts of different sweeps: their rows are of every " +
                     Count(part.Rows.Every) + " and every " + Count(stepping->Rows.Every) +
                     " ticks (--every)");
      }
    }
    if (!recorded && runs.Count > 0) shape.Runs = std::max(shape.Runs, runs.Last() + 1);
    if (!recorded && part.Faults.empty()) shape.Ticks = std::max(shape.Ticks, part.Rows.MostTicks);
    if (part.Options || !part.Faults.empty() || runs.Count < 2) continue;
    if (!stepped) {
      stepped = &part;
      shape.Shards = runs.Step;
      shape.ShardsKnown = true;
    } else if (runs.Step != shape.Shards) {
      problems.Add(NameOf(part) + " and " + NameOf(*stepped) + " cut the sweep differently: into " +
                   Count(runs.Step) + " and " + Count(shape.Shards) + " shards");
    }
  }
  if (!shape.ShardsKnown) shape.Shards = std::max<std::uint64_t>(shape.Runs, 1);
  return shape;
}

// Shards given twice, and shards that no part holds.
void CheckShards(const std::vector<TSweepPart>& parts, const TSweepShape& shape,
                 TProblems& problems) {
  std::map<std::uint64_t, std::vector<const TSweepPart*>> holders;
  for (const TSweepPart& part : parts) {
    const auto index = ShardIndexOf(part);
    if (!index) continue;
    if (*index >= shape.Shards) {
      problems.Add(NameOf(part) + " starts at run " + Count(*index) +
                   ", which begins no shard of " + Count(shape.Shards));
      continue;
    }
    holders[*index].push_back(&part);
  }
  for (const auto& [index, given] : holders) {
    if (given.size() < 2) continue;
    std::string names;
    for (const TSweepPart* part : given) names += (names.empty() ? "" : ", ") + NameOf(*part);
    problems.Add(shape.ShardName(index) + " is given " + Count(given.size()) + " times: " + names);
  }
  // Shards from `held` on hold no runs: nothing is lost without them.
  const std::uint64_t held = std::min(shape.Shards, shape.Runs);
  std::uint64_t missing = 0;
  std::uint64_t next = 0;
  const auto gap = [&](std::uint64_t end) {
    for (; next < end && missing < kMostNamed; ++next, ++missing) {
      const TShard shard{next, shape.Shards};
      problems.Add(shape.ShardName(next) + " is missing: no part holds " +
                   (shape.ShardsKnown ? "its " + RunList(shard, 0, shard.Size(shape.Runs))
                                      : std::string("it")));
    }
    if (next < end) missing += end - std::exchange(next, end);
  };
  for (const auto& [index, given] : holders) {
    if (index >= held) break;
    gap(index);
    next = index + 1;
  }
  gap(held);
  if (missing > kMostNamed)
    problems.Add("and " + Count(missing - kMostNamed) + " more " +
                 (shape.ShardsKnown ? "shards" : "runs") + " are missing");
}

// Parts without a record are whole when they hold all the runs of their
// shard, each of as many ticks as the sweep's.
void CheckRunsOfRows(const std::vector<TSweepPart>& parts, const TSweepShape& shape,
                     TProblems& problems) {
  for (const TSweepPart& part : parts) {
    const TPartRows& rows = part.Rows;
    if (part.Record || !part.Faults.empty() || rows.Runs.Count == 0 ||
        rows.Runs.First >= shape.Shards)
      continue;
    // Runs until they settled hold as many ticks as each took: their
    // outcomes say no more of the sweep's ticks.
    const bool byRun = rows.Kind == TTableKind::Outcomes;
    const TShard shard{rows.Runs.First, shape.Shards};
    const std::uint64_t expected = shard.Size(shape.Runs);
    if (rows.Runs.Count < expected)
      problems.Add(NameOf(part) + " holds " + Count(rows.Runs.Count) + " of the " +
                   Count(expected) + " runs of " + shape.ShardName(shard.Index) +
                   "; missing: " + RunList(shard, rows.Runs.Count, expected));
    if (byRun) continue;
    if (rows.FewestTicks < shape.Ticks)
      problems.Add(NameOf(part) + ": run " + Count(rows.ShortRun) + " holds " +
                   Count(rows.FewestTicks) + " ticks, the sweep's runs " + Count(shape.Ticks) +
                   ": cut short");
    else if (rows.MostTicks > shape.Ticks)
      problems.Add(NameOf(part) + ": its runs hold " + Count(rows.MostTicks) +
                   " ticks, the sweep's runs " + Count(shape.Ticks));
  }
}

// The settings that identify a run, as its leading columns give them.
constexpr std::size_t kSettings = kSweptSettings.size();

std::string CaptionOf(std::size_t column) {
  return std::string(ShapeOf(kSweptSettings[column]).Caption);
}

// Parts that have no records are one sweep's only when their rows show it:
// the runs' settings, taken together, follow the order of one sweep (a
// cartesian product, the seed the fastest), and every part holds a run with
// each value of each setting, so that no part can have come from a sweep
// with another value in its place. A sweep cut so that a part misses some
// value cannot be told from a mix of two sweeps: its parts need their records.
// Seeds that count up from the first (--runs) are told by any one of them.
void CheckRowsPinOneSweep(const std::vector<TSweepPart>& parts, const TSweepShape& shape,
                          TProblems& problems) {
  if (shape.Runs == 0) return;
  // Every run's settings, by run.
  std::vector<std::array<std::string_view, kSettings>> settings(shape.Runs);
  std::vector<bool> seen(shape.Runs, false);
  for (const TSweepPart& part : parts) {
    const TPartRuns& runs = part.Rows.Runs;
    for (std::uint64_t k = 0; k < runs.Count && k < part.Leads.size(); ++k) {
      const std::uint64_t run = runs.First + k * runs.Step;
      if (run >= shape.Runs) return;  // said already
      std::string_view lead = part.Leads[k];
      lead.remove_prefix(std::min(lead.size(), lead.find(',') + 1));  // the run
      for (std::string_view& field : settings[run]) {
        const std::size_t comma = lead.find(',');
        field = lead.substr(0, comma);
        lead.remove_prefix(std::min(lead.size(), comma + 1));
      }
      seen[run] = true;
    }
  }
  if (std::find(seen.begin(), seen.end(), false) != seen.end()) return;  // said already

  const std::string cannot = "cannot tell from their rows alone that the parts are one sweep: ";
  const std::string how = "; merge them with their records (the .sweep file beside each part)";
  // Each setting's digit: the runs that share it come in blocks of `block`,
  // and its values repeat every `count` blocks.
  const std::uint64_t n = shape.Runs;
  std::uint64_t block = 1;
  std::array<std::uint64_t, kSettings> blocks{};
  std::array<std::uint64_t, kSettings> counts{};
  for (std::size_t s = kSettings; s-- > 0;) {
    const auto repeats = [&](std::uint64_t count) {
      if ((n / block) % count != 0) return false;
      for (std::uint64_t run = 0; run < n; ++run)
        if (settings[run][s] != settings[(run / block) % count * block][s]) return false;
      return true;
    };
    std::uint64_t count = s == 0 ? n / block : 1;
    while (count <= n / block && !repeats(count)) ++count;
    if (count > n / block) {
      problems.Add(cannot + "their runs' " + CaptionOf(s) +
                   " values do not follow the order of one sweep" + how);
      return;
    }
    blocks[s] = block;
    counts[s] = count;
    block *= count;
  }
  // Seeds S, S+1, S+2, ... (--runs) are pinned by any one of them.
  constexpr std::size_t kSeed = kSettings - 1;
  const auto seedAt = [&](std::uint64_t digit) {
    return RunOfRow(settings[digit * blocks[kSeed]][kSeed]);
  };
  bool consecutiveSeeds = seedAt(0).has_value();
  for (std::uint64_t d = 1; consecutiveSeeds && d < counts[kSeed]; ++d)
    consecutiveSeeds = seedAt(d) == *seedAt(0) + d;
  for (const TSweepPart& part : parts) {
    const TPartRuns& runs = part.Rows.Runs;
    for (std::size_t s = 0; s < kSettings; ++s) {
      if (s == kSeed && consecutiveSeeds) continue;
      std::vector<bool> held(counts[s], false);
      for (std::uint64_t k = 0; k < runs.Count; ++k)
        held[(runs.First + k * runs.Step) / blocks[s] % counts[s]] = true;
      const auto missing = std::find(held.begin(), held.end(), false);
      if (missing == held.end()) continue;
      const auto value =
          settings[static_cast<std::uint64_t>(missing - held.begin()) * blocks[s]][s];
      problems.Add(cannot + NameOf(part) + " holds no run with " + CaptionOf(s) + " " +
                   std::string(value) + ", so it may come from a sweep with another value there" +
                   how);
      return;
    }
  }
}

// A part being merged, one line ahead, with the hash of the lines taken.
struct TCursor {
  std::string Path;
  std::ifstream In;
  std::string Line;
  bool Has = false;
  std::uint64_t Bytes = 0;
  TChecksum Hash;

  void Next() {
    Has = ReadRowLine(In, Line) == TRowLine::Line;
    if (!Has) return;
    Bytes += Line.size() + 1;
    Hash.Add(Line);
    Hash.Add("\n");
  }
};

// Lets the merge keep every part open at once, as far as the system allows.
void AllowOpenFiles(std::size_t files) {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= files + 64) return;
  limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, files + 64);
  setrlimit(RLIMIT_NOFILE, &limit);
}

}  // namespace

TResult<TMergePlan> PlanMerge(const std::vector<std::string>& paths) {
  TProblems problems;
  if (paths.empty()) problems.Add("there are no parts to merge");
  std::vector<TSweepPart> parts;
  for (const std::string& path : paths) parts.push_back(ReadSweepPart(path));
  // A part without its record is read again as a part of the sweep the
  // records name.
  const auto recorded =
      std::find_if(parts.begin(), parts.end(), [](const TSweepPart& part) { return part.Options; });
  for (TSweepPart& part : parts)
    if (recorded != parts.end() && !part.Record && part.Faults.empty())
      part = ReadSweepPart(part.Path, &*recorded->Options);
  for (const TSweepPart& part : parts)
    for (const std::string& fault : part.Faults) problems.Add(fault);

  // One sweep: the same first line, and where recorded the same arguments.
  const TSweepPart* lead = nullptr;
  for (const TSweepPart& part : parts) {
    if (!part.Rows.Header.empty()) {
      if (!lead) {
        lead = &part;
      } else if (part.Rows.Header != lead->Rows.Header) {
        problems.Add(NameOf(part) + " and " + NameOf(*lead) +
                     " are parts of different sweeps: their first lines differ");
      }
    }
    if (part.Options && &part != &*recorded) CompareRecords(*recorded, part, problems);
  }

  const TSweepShape shape = ShapeOf(parts, problems);
  CheckShards(parts, shape, problems);
  CheckRunsOfRows(parts, shape, problems);
  if (problems.Empty() && recorded == parts.end()) CheckRowsPinOneSweep(parts, shape, problems);
  if (!problems.Empty() || !lead) return TResult<TMergePlan>::Refused(problems.Message());

  TMergePlan plan;
  plan.Header = lead->Rows.Header + "\n";
  plan.Runs = shape.Runs;
  plan.Shards = shape.Shards;
  plan.Ticks = shape.Ticks;
  plan.ByRun = lead->Rows.Kind == TTableKind::Outcomes;
  plan.ByShard.resize(std::min(shape.Shards, shape.Runs));
  for (const TSweepPart& part : parts) {
    const auto index = ShardIndexOf(part);
    if (index && *index < plan.ByShard.size())
      plan.ByShard[*index] = {part.Path, part.Rows.Bytes, part.Rows.Hash};
    // What a merge without a record takes on trust, the user is told.
    if (!part.Record && part.Rows.Runs.Count > 0)
      plan.Notes.push_back(NameOf(part) +
                           " has no record beside it: its rows are a shard's in order and form, "
                           "but its values are taken as they are");
  }
  return {std::move(plan), {}};
}

TOutcome WriteMerge(const TMergePlan& plan, std::ostream& out) {
  AllowOpenFiles(plan.ByShard.size());
  std::vector<TCursor> cursors(plan.ByShard.size());
  for (std::size_t i = 0; i < cursors.size(); ++i) {
    TCursor& cursor = cursors[i];
    cursor.Path = plan.ByShard[i].Path;
    cursor.In.open(cursor.Path, std::ios::binary);
    if (!cursor.In) {
      const int reason = errno;
      return TOutcome::Failed(
          "cannot read " + Quoted(cursor.Path) + " again: " + std::strerror(reason) +
          (reason == EMFILE ? " (a merge keeps every part open; ulimit -n allows more)" : ""));
    }
    cursor.Next();  // the header
    cursor.Next();
  }
  const auto changed = [](const TCursor& cursor) {
    return TOutcome::Failed(Quoted(cursor.Path) + " changed while it was merged");
  };
  out << plan.Header;
  // Runs of no ticks have no rows, but an outcome each.
  for (std::uint64_t run = 0; (plan.Ticks > 0 || plan.ByRun) && run < plan.Runs; ++run) {
    TCursor& cursor = cursors[run % plan.Shards];
    if (!cursor.Has || RunOfRow(cursor.Line) != run) return changed(cursor);
    for (; cursor.Has && RunOfRow(cursor.Line) == run; cursor.Next()) out << cursor.Line << '\n';
    if (!out) return TOutcome::Failed("writing the merged file failed");
  }
  // Every byte written is one that was checked: the parts hash now as they
  // did when they were read (and, with records, as their shards wrote them).
  for (std::size_t i = 0; i < cursors.size(); ++i) {
    TCursor& cursor = cursors[i];
    while (cursor.Has) cursor.Next();
    if (cursor.Bytes != plan.ByShard[i].Bytes || cursor.Hash.Value() != plan.ByShard[i].Hash)
      return changed(cursor);
  }
  return Done();
}

TMergeOutcome MergeSweepParts(const std::vector<std::string>& parts, const std::string& out) {
  for (const std::string& part : parts) {
    if (SameFile(out, part))
      return TMergeOutcome::Refused("--out: the same file as the part " + Quoted(part));
    if (SameFile(out, SweepRecordPath(part)))
      return TMergeOutcome::Refused("--out: the same file as the record of " + Quoted(part));
  }
  const TResult<TMergePlan> plan = PlanMerge(parts);
  if (!plan) return TMergeOutcome::Refused(plan.Message);
  auto file = TOutputFile::Create(out);
  if (!file) return {std::nullopt, "--out: " + file.Message, file.Why};
  TOutputFile& merged = **file.Value;
  if (TOutcome written = WriteMerge(*plan.Value, merged.Stream()); !written) {
    const std::string failure = merged.Failure();
    return TMergeOutcome::Failed(failure.empty() ? written.Message : failure);
  }
  if (TOutcome committed = merged.Commit(); !committed)
    return TMergeOutcome::Failed(committed.Message);
  return {plan.Value->Notes, {}};
}
