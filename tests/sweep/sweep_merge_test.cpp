/*
 * Runs the batch program to make the shards of small sweeps, merges their files and compares the
 * result with the rows of the sweep run whole. A shard may have a record beside it, which
 * describes the sweep and vouches for the file; without one the merge must work out from the rows
 * which runs a part holds and whether the parts belong together. The refusal tests damage or
 * mismatch the parts, then check the message and that the output was not touched. The last test
 * takes planning and writing apart, to change parts between them.
 */
#include "sweep_merge.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>

#include "batch_program.h"
#include "sweep_part.h"
#include "sweep_record.h"

namespace {

// 8 runs of 4 ticks, with 3 or 5 markets.
const std::string kSweep = "--markets 3,5 --scale 1,1.2 --runs 2 --cell-size 20";
// Kept apart from kSweep, with a leading blank for joining on, so that a case can give another
// number of ticks.
const std::string kTicks = " --ticks 4";

// The program writes into the fixture's directory under names that depend on the shard alone, so
// tests that go through several sweeps empty the directory between them.
class SweepMerge : public BatchProgram {
 protected:
  // The whole sweep's rows.
  std::string Whole(const std::string& sweep) {
    EXPECT_EQ(Run(sweep + " --out whole.csv"), 0) << Stderr;
    return Read(Dir + "whole.csv");
  }

  // Shard I/N of the sweep as `name`: to --out with its record, or to
  // standard output without one.
  std::string Shard(const std::string& sweep, int i, int n, bool record,
                    const std::string& name = "") {
    // The default name tells the shard, as in part-1-of-3.csv, and the expected messages rely on
    // it. A second copy of one shard needs a name of its own, or it would overwrite the first.
    const std::string path =
        Dir +
        (name.empty() ? "part-" + std::to_string(i) + "-of-" + std::to_string(n) + ".csv" : name);
    const std::string shard = " --shard " + std::to_string(i) + "/" + std::to_string(n);
    EXPECT_EQ(Run(sweep + shard + (record ? " --out '" + path + "'" : "")), 0) << Stderr;
    // The captured output has one fixed name, so it is moved away before the next run writes
    // there.
    if (!record) std::filesystem::rename(Dir + "stdout.txt", path);
    return path;
  }

  std::vector<std::string> Shards(const std::string& sweep, int n, bool record) {
    std::vector<std::string> parts;
    for (int i = 0; i < n; ++i) parts.push_back(Shard(sweep, i, n, record));
    return parts;
  }
};

// The merged file must equal the unsharded one byte for byte, with the header once and the runs in
// order. Run r belongs to shard r mod N, so neighbouring runs come from different parts and the
// merge has to weave them together.
TEST_F(SweepMerge, ThePartsOfEveryShardMakeTheWholeSweep) {
  struct Case {
    std::string Sweep;
    int Shards;
    bool Records;
  };
  const Case cases[] = {
      {kSweep + kTicks, 3, true},
      {kSweep + kTicks + " --summary", 3, true},
      {kSweep + kTicks, 1, true},
      {kSweep + kTicks + " --summary", 11, true},           // three shards hold no run
      {kSweep + kTicks, 3, false},                          // parts known by their rows alone
      {kSweep + kTicks + " --seed 5 --summary", 2, false},  // seeds 5, 6 told by either
      {kSweep + " --summary --ticks 0", 2, true},
      {kSweep + kTicks + " --every 3", 3, false},  // the step of the ticks told by the rows
  };
  for (const Case& c : cases) {
    // Held as a string, because the directory with whole.csv in it is emptied at the end of the
    // round.
    const std::string whole = Whole(c.Sweep);
    std::vector<std::string> parts = Shards(c.Sweep, c.Shards, c.Records);
    std::reverse(parts.begin(), parts.end());  // the order given does not matter
    const TMergeOutcome merged = MergeSweepParts(parts, Dir + "merged.csv");
    EXPECT_TRUE(merged) << c.Sweep << " in " << c.Shards << "\n" << merged.Message;
    // Comparing inside EXPECT_TRUE keeps a failure from printing both files in full.
    EXPECT_TRUE(Read(Dir + "merged.csv") == whole) << c.Sweep << " in " << c.Shards;
    std::filesystem::remove_all(Dir);
    std::filesystem::create_directory(Dir);
  }
  // One sweep however its values are written, and whatever each shard named
  // its grids and pictures.
  const std::string whole = Whole(kSweep + kTicks);
  // 1.0 and 1, 020 and 20, 04 and 4 are the same values, so the records must be compared by value
  // and not by the text of the command. The names of the side files are no part of what makes a
  // sweep.
  const std::string parts[] = {
      Shard(kSweep + kTicks + " --cells c0.csv --frame 'f0-{run}.png'", 0, 2, true),
      Shard("--markets 3,5 --scale 1.0,1.20 --runs 2 --cell-size 020 --ticks 04 --cells c1.csv", 1,
            2, true)};
  const TMergeOutcome merged = MergeSweepParts({parts[0], parts[1]}, Dir + "merged.csv");
  EXPECT_TRUE(merged) << merged.Message;
  EXPECT_TRUE(Read(Dir + "merged.csv") == whole);
}

// The outcome files of a sweep's shards merge to the outcome file of the
// whole sweep; a part of another sweep (until settled or not, other ticks)
// is refused, naming it.
TEST_F(SweepMerge, OutcomePartsMergeToTheWholeSweepsOutcomes) {
  const std::string runs = "--markets 3,5 --scale 0.98,1.2 --runs 2 --cell-size 20";
  const std::string sweep = runs + " --ticks 300 --until-settled";
  ASSERT_EQ(Run(sweep + " --outcomes whole.csv"), 0) << Stderr;
  std::vector<std::string> parts;
  for (int i = 0; i < 3; ++i) {
    parts.push_back(Dir + "part-" + std::to_string(i) + ".csv");
    ASSERT_EQ(Run(sweep + " --shard " + std::to_string(i) + "/3 --outcomes '" + parts.back() + "'"),
              0)
        << Stderr;
  }
  const TMergeOutcome merged = MergeSweepParts(parts, Dir + "merged.csv");
  ASSERT_TRUE(merged) << merged.Message;
  EXPECT_TRUE(Read(Dir + "merged.csv") == Read(Dir + "whole.csv"));
  for (const std::string& other : {runs + " --ticks 300", runs + " --ticks 200 --until-settled"}) {
    // The other sweep's shard is written over part 1 while parts 0 and 2 stay as they were, so
    // part 1 is the odd one out in both rounds and must be the one named.
    ASSERT_EQ(Run(other + " --shard 1/3 --outcomes '" + parts[1] + "'"), 0) << Stderr;
    const TMergeOutcome refused = MergeSweepParts(parts, Dir + "merged2.csv");
    EXPECT_FALSE(refused) << other;
    EXPECT_NE(refused.Message.find("part-1.csv"), std::string::npos) << refused.Message;
    EXPECT_FALSE(std::filesystem::exists(Dir + "merged2.csv"));
  }
}

// A refused merge exits with 2 and writes nothing, naming the missing or
// repeated runs or shards and the parts involved.
TEST_F(SweepMerge, PartsThatAreNotOneWholeSweepAreRefused) {
  // Both sweeps have 8 runs, numbered 0 to 7. The market count changes slowest and the seed
  // fastest: runs 0 to 3 have 3 markets, runs 4 to 7 have 5, and runs 0 and 1 differ in their
  // seed.
  const std::string markets = kSweep + kTicks;
  const std::string summary = markets + " --summary";
  // Takes bytes off the end of a file and leaves its record, if it has one, as it was.
  const auto cut = [](const std::string& path, std::size_t bytes) {
    std::filesystem::resize_file(path, std::filesystem::file_size(path) - bytes);
  };
  // Parts is a function, so a case's shards are made when its turn comes, in an emptied directory.
  // Says lists pieces that must each be found in the message.
  struct Case {
    const char* What;
    std::function<std::vector<std::string>()> Parts;
    std::vector<std::string> Says;
  };
  const Case cases[] = {
      {"a missing shard",
       [&] {
         // Shard 1 of 3 holds the runs that leave 1 when divided by 3: of 0 to 7 these are 1, 4
         // and 7.
         return std::vector{Shard(markets, 0, 3, true), Shard(markets, 2, 3, true)};
       },
       {"shard 1/3 is missing: no part holds its runs 1, 4, 7"}},
      {"a missing shard, without records",
       [&] {
         // The parts hold 0, 3, 6 and 1, 4, 7. The step of 3 between their runs is what lets the
         // merge name the missing shard without a record.
         return std::vector{Shard(summary, 0, 3, false), Shard(summary, 1, 3, false)};
       },
       {"shard 2/3 is missing: no part holds its runs 2, 5"}},
      {"a missing shard of one run, without records",
       [&] {
         // Each part holds a single run, 0 and 2, so no step between runs shows how the sweep was
         // cut, and the message can name just the run.
         return std::vector{Shard(summary, 0, 8, false), Shard(summary, 2, 8, false)};
       },
       {"run 1 is missing: no part holds it"}},
      {"a shard twice",
       [&] {
         std::vector<std::string> parts = Shards(markets, 3, true);
         // Named apart from the first copy, so both files exist and the message has two paths to
         // give.
         parts.push_back(Shard(markets, 1, 3, true, "again.csv"));
         return parts;
       },
       {"shard 1/3 is given 2 times: \"" + Dir + "part-1-of-3.csv\", \"" + Dir + "again.csv\""}},
      {"the same part twice, without records",
       [&] {
         std::vector<std::string> parts = Shards(summary, 2, false);
         parts.push_back(parts[0]);
         return parts;
       },
       {"shard 0/2 is given 2 times"}},
      {"a part cut within a line",
       [&] {
         std::vector<std::string> parts = Shards(markets, 3, true);
         // The record still has the old size, so the loss shows without reading the rows.
         cut(parts[1], 5);
         return parts;
       },
       {"part-1-of-3.csv\" has ", "bytes, its record", "changed or cut"}},
      {"a part cut within a line, without a record",
       [&] {
         std::vector<std::string> parts = Shards(markets, 3, false);
         // Runs 1, 4 and 7 have 3, 5 and 5 markets; over 4 ticks that is 52 rows, and the header
         // makes the damaged last line number 53.
         cut(parts[1], 5);
         return parts;
       },
       {"part-1-of-3.csv\", line 53: it ends within a line: cut short"}},
      {"a part cut after a tick, without a record",
       [&] {
         std::vector<std::string> parts = Shards(summary, 2, false);
         const std::string rows = Read(parts[1]);
         // Searching back from size - 2 passes over the final newline and finds the one before the
         // last row. That row alone is dropped, so the file still ends at a line's end and run 7
         // keeps 3 ticks of 4. The rows were read beforehand because opening the stream empties
         // the file.
         std::ofstream(parts[1]) << rows.substr(0, rows.rfind('\n', rows.size() - 2) + 1);
         return parts;
       },
       {"part-1-of-2.csv\": run 7 holds 3 ticks, the sweep's runs 4: cut short"}},
      {"a part cut after a run, without a record",
       [&] {
         std::vector<std::string> parts = Shards(summary, 2, false);
         const std::string rows = Read(parts[0]);
         // Cutting just after the newline before run 6 leaves runs 0, 2 and 4 complete. No line or
         // run is broken, so the loss can be seen only from the runs of the shard.
         std::ofstream(parts[0]) << rows.substr(0, rows.find("\n6,") + 1);
         return parts;
       },
       {"part-0-of-2.csv\" holds 3 of the 4 runs of shard 0/2; missing: run 6"}},
      {"an unfinished shard",
       [&] {
         std::vector<std::string> parts = Shards(markets, 2, true);
         const std::string record = SweepRecordPath(parts[1]);
         // The shard did finish. Setting Done to 1 of its 4 runs and removing its rows gives the
         // state of one that was stopped, without having to interrupt a program.
         TSweepRecord stopped = **ReadSweepRecord(record).Value;
         stopped.Done = 1;
         WriteSweepRecord(record, stopped);
         std::filesystem::remove(parts[1]);
         return parts;
       },
       {"part-1-of-2.csv\" is missing: its shard stopped after 1 of 4 runs; the same command "
        "with --resume goes on from there"}},
      {"parts of two different sweeps",
       [&] {
         return std::vector{Shard(markets, 0, 2, true),
                            Shard(markets + " --travel-rate 0.1", 1, 2, true)};
       },
       {"part-1-of-2.csv\" and \"" + Dir +
        "part-0-of-2.csv\" are parts of different sweeps: --travel-rate 0.1 in"}},
      {"a part of another sweep without its record, among recorded parts",
       [&] {
         return std::vector{Shard(markets, 0, 2, true), Shard(markets + " --seed 7", 1, 2, false)};
       },
       {"part-1-of-2.csv\", line 2: run 1 is not that run of the recorded sweep"}},
      {"rows of every 3rd tick and of every tick, one part without its record",
       [&] {
         return std::vector{Shard(summary + " --every 3", 0, 2, true), Shard(summary, 1, 2, false)};
       },
       {"part-1-of-2.csv\", line 4: run 1 should go on with tick"}},
      {"rows of every 3rd tick and of every tick, without records",
       [&] {
         // Of ticks 0 to 3, every 3rd gives 0 and 3. One part's rows thus step by 3 and the
         // other's by 1, which shows the mismatch without a record.
         return std::vector{Shard(summary + " --every 3", 0, 2, false),
                            Shard(summary, 1, 2, false)};
       },
       {"are parts of different sweeps: their rows are of every 1 and every 3 ticks"}},
      {"parts of two different sweeps, without records",
       [&] {
         // One table has a row for each market and the other a row for each tick, so the headers
         // already differ.
         return std::vector{Shard(markets, 0, 2, false), Shard(summary, 1, 2, false)};
       },
       {"are parts of different sweeps: their first lines differ"}},
      {"two cuttings of one sweep",
       [&] {
         return std::vector{Shard(markets, 0, 2, true), Shard(markets, 1, 3, true),
                            Shard(markets, 2, 3, true)};
       },
       {"cut the sweep differently: shard 1/3 and 0/2"}},
      // Without records, parts must show that they belong together.
      {"parts of sweeps with other scales, without records",
       [&] {
         // Runs 2 and 3 are two seeds of one point and should share a scale, but the first part
         // gives 1.2 for run 2 and the second 1.3 for run 3. Either part alone looks right.
         return std::vector{
             Shard(summary, 0, 2, false),
             Shard("--markets 3,5 --scale 1,1.3 --runs 2 --cell-size 20 --summary" + kTicks, 1, 2,
                   false)};
       },
       {"cannot tell from their rows alone that the parts are one sweep: their runs' scale "
        "values do not follow",
        "merge them with their records"}},
      {"parts of sweeps with other seeds, without records",
       [&] {
         // With two seeds a point and two shards, the even runs all have the first seed and the
         // odd runs the second. Neither part shows both, so a gap between the two seeds cannot be
         // explained from the rows.
         return std::vector{Shard(summary, 0, 2, false),
                            Shard(summary + " --seed 10", 1, 2, false)};
       },
       {"part-0-of-2.csv\" holds no run with seed 11, so it may come from a sweep with another "
        "value there"}},
      {"a run in each part, without records",
       [&] { return Shards(summary, 8, false); },
       {"part-0-of-8.csv\" holds no run with markets 5"}},
      {"no parts", [] { return std::vector<std::string>{}; }, {"there are no parts to merge"}},
      {"a pipe and a directory for parts, which cannot be read twice",
       [&] {
         std::vector<std::string> parts = Shards(summary, 3, false);
         std::filesystem::rename(parts[0], Dir + "rows.csv");
         // Opening a pipe for reading waits for a writer, so the merge has to look at the kind of
         // file before it opens a part; otherwise this case would hang instead of failing. Both
         // bad parts must be named in one message.
         EXPECT_EQ(mkfifo(parts[0].c_str(), 0600), 0);  // no one writes it
         std::filesystem::remove(parts[2]);
         std::filesystem::create_directory(parts[2]);
         return parts;
       },
       {"part-0-of-3.csv\" is no regular file", "part-2-of-3.csv\" names a directory"}},
      {"a record that is a pipe, which would never be written",
       [&] {
         std::vector<std::string> parts = Shards(markets, 2, true);
         std::filesystem::remove(SweepRecordPath(parts[1]));
         // A record is looked at in the same way as a part: its kind is checked before it is
         // opened, or the merge would wait here forever.
         EXPECT_EQ(mkfifo(SweepRecordPath(parts[1]).c_str(), 0600), 0);
         return parts;
       },
       {"part-1-of-2.csv.sweep\" is a named pipe, not a regular file"}},
      {"the output is a part",
       [&] {
         std::vector<std::string> parts = Shards(markets, 2, true);
         // Here the output already exists and is one of the inputs. Writing it would destroy a
         // part, so it must come through the refusal unchanged.
         parts.push_back(Dir + "merged.csv");
         std::filesystem::copy_file(parts[0], parts.back());
         return parts;
       },
       {"--out: the same file as the part"}},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> parts = c.Parts();
    // No file and an empty file are kept apart, so the comparison after the merge also notices an
    // output that was newly created or removed.
    const auto before = std::filesystem::exists(Dir + "merged.csv")
                            ? std::optional(Read(Dir + "merged.csv"))
                            : std::nullopt;
    const TMergeOutcome merged = MergeSweepParts(parts, Dir + "merged.csv");
    EXPECT_FALSE(merged) << c.What;
    EXPECT_EQ(merged.Why, TWhy::Refused) << c.What;
    for (const std::string& says : c.Says)
      EXPECT_NE(merged.Message.find(says), std::string::npos) << c.What << ":\n" << merged.Message;
    EXPECT_EQ(std::filesystem::exists(Dir + "merged.csv") ? std::optional(Read(Dir + "merged.csv"))
                                                          : std::nullopt,
              before)
        << c.What;
    // The temporary file of an output starts with a dot and the output's name, so a leftover of
    // merged.csv would be listed as ".merged...".
    for (const auto& entry : std::filesystem::directory_iterator(Dir))
      EXPECT_FALSE(entry.path().filename().string().starts_with(".merged")) << c.What;
    std::filesystem::remove_all(Dir);
    std::filesystem::create_directory(Dir);
  }
}

// Parts changed after their shards wrote them: with its record a part proves
// every byte; without, its rows must be ones the sweep can have, in its
// order, and a value edited into another valid value is taken on trust, as
// the merge says. Never a file other than the sweep's without a word.
TEST_F(SweepMerge, ACraftedPartIsRefusedOrTakenOnlyAsItCanBeProven) {
  using TLines = std::vector<std::string>;
  // Drops the line ends; the crafted text is put together again with a newline after each line.
  const auto lines = [](const std::string& text) {
    TLines out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  };
  // Field `field` of a row as another valid value of the same size.
  const auto edit = [](std::string& row, std::size_t field) {
    std::size_t at = 0;
    for (std::size_t f = 0; f < field; ++f) at = row.find(',', at) + 1;
    row[at] = row[at] == '9' ? '8' : static_cast<char>(row[at] + 1);
  };
  // The cells column, by its name in the header.
  const std::string header = SweepHeaderLine(TTableKind::Markets);
  // The search stops at the comma before the name, which the count leaves out, so 1 is added to
  // get the field's index from 0. A header starting "a,b,cells," would give 1 + 1 = 2.
  const auto cells = static_cast<std::size_t>(
      std::count(header.begin(),
                 header.begin() + static_cast<std::ptrdiff_t>(header.find(",cells,")), ',') +
      1);
  struct Case {
    const char* What;
    std::function<void(TLines&)> Craft;
    bool TakenWithoutRecord;  // every row still one the sweep can have
  };
  const Case cases[] = {
      {"cells edited in the first row", [&](TLines& l) { edit(l[1], cells); }, true},
      {"cells edited in a middle row", [&](TLines& l) { edit(l[l.size() / 2], cells); }, true},
      {"cells edited in the last row", [&](TLines& l) { edit(l.back(), cells); }, true},
      {"two rows swapped", [](TLines& l) { std::swap(l[3], l[4]); }, false},
      {"a row doubled, the next dropped", [](TLines& l) { l[5] = l[4]; }, false},
      {"a price written otherwise",
       [](TLines& l) { l[2] = l[2].substr(0, l[2].rfind(',')) + ",1e2"; }, false},
      {"a huge run number",
       [](TLines& l) {
         // This is 2^64 - 9: it still fits 64 bits and is odd like the other runs of shard 1/2, so
         // neither parsing nor the step between runs rules it out. Adding 9 to it would wrap to 0.
         for (std::string& row : l)
           if (row.starts_with("7,")) row = "18446744073709551607," + row.substr(2);
       },
       false},
      {"a run number repeated",
       [](TLines& l) {
         // Run 5 is in this part already, so its number now appears on two runs and 7 on none.
         for (std::string& row : l)
           if (row.starts_with("7,")) row = "5," + row.substr(2);
       },
       false},
      {"the header of another sweep",
       [](TLines& l) {
         l[0] = l[0].substr(0, l[0].find("tick,")) +
                "tick,active_markets,largest_share,hhi,mean_price";
       },
       false},
  };
  const std::string sweep = kSweep + kTicks;
  const std::string whole = Whole(sweep);
  for (const Case& c : cases) {
    for (const bool record : {true, false}) {
      const std::string what = std::string(c.What) + (record ? ", with its record" : ", without");
      // Both shards are written with records in each round. Part 0 keeps its record even when part
      // 1 loses its own, so part 1's rows can still be held against a recorded sweep.
      const std::vector<std::string> parts = Shards(sweep, 2, true);
      TLines rows = lines(Read(parts[1]));
      c.Craft(rows);
      std::string text;
      for (const std::string& row : rows) text += row + "\n";
      std::ofstream(parts[1], std::ios::binary) << text;
      if (!record) std::filesystem::remove(SweepRecordPath(parts[1]));

      const TMergeOutcome merged = MergeSweepParts(parts, Dir + "merged.csv");
      if (!record && c.TakenWithoutRecord) {
        ASSERT_TRUE(merged) << what << ": " << merged.Message;
        // On success the merge's value is a list of notes. There is one here, for the part without
        // a record; part 0 has nothing to be noted.
        const std::vector<std::string>& notes = *merged.Value;
        ASSERT_EQ(notes.size(), 1u) << what;
        EXPECT_NE(notes[0].find("part-1-of-2.csv\" has no record beside it"), std::string::npos)
            << notes[0];
        EXPECT_NE(notes[0].find("its values are taken as they are"), std::string::npos);
      } else {
        EXPECT_FALSE(merged) << what;
        EXPECT_EQ(merged.Why, TWhy::Refused) << what;
        EXPECT_NE(merged.Message.find("part-1-of-2.csv\""), std::string::npos) << what << ":\n"
                                                                               << merged.Message;
        // A record proves the whole file; rows read without one are named by line.
        EXPECT_NE(merged.Message.find(record ? "part-1-of-2.csv" : "part-1-of-2.csv\", line "),
                  std::string::npos)
            << what << ":\n"
            << merged.Message;
        EXPECT_FALSE(std::filesystem::exists(Dir + "merged.csv")) << what;
      }
      // Sums up the rule for each case: there is no output, or a merge that carries a note, or
      // exactly the sweep's own rows.
      EXPECT_TRUE(!std::filesystem::exists(Dir + "merged.csv") ||
                  (merged && !merged.Value->empty()) || Read(Dir + "merged.csv") == whole)
          << what;
      std::filesystem::remove_all(Dir);
      std::filesystem::create_directory(Dir);
    }
  }
}

// PlanMerge reads the parts and checks them, and WriteMerge reads them a second time to copy the
// rows. The time between the two is when a part can change, so the second reading must check
// again.
TEST_F(SweepMerge, APartThatChangesAfterTheCheckStopsTheMerge) {
  const std::vector<std::string> parts = Shards(kSweep + kTicks, 2, false);
  const auto planned = PlanMerge(parts);
  ASSERT_TRUE(planned) << planned.Message;
  const auto& plan = planned.Value;
  // Half the file is gone while the plan still describes the whole of it. Part 0 is untouched, so
  // the message has to name part 1.
  std::filesystem::resize_file(parts[1], std::filesystem::file_size(parts[1]) / 2);
  std::ostringstream out;
  EXPECT_EQ(WriteMerge(*plan, out).Message, "\"" + parts[1] + "\" changed while it was merged");
  // The plan is used a second time. Part 0 holds run 0, the first to be copied, so its absence is
  // reported before the shortened part 1 is reached. What the first call left in the stream does
  // not matter, since just the messages are compared.
  std::filesystem::remove(parts[0]);
  EXPECT_EQ(WriteMerge(*plan, out).Message,
            "cannot read \"" + parts[0] + "\" again: No such file or directory");
}

}  // namespace
