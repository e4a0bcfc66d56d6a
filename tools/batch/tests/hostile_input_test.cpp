// Input a user or a scheduler may hand the program by mistake or on purpose:
// each gives a clear message and the right status, or the right file, and
// nothing waits for ever.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "batch_program.h"
#include "checksum.h"
#include "sweep_record.h"

namespace {

class HostileInput : public BatchProgram {
 protected:
  // Runs a shell command in the test's directory, `{batch}` standing for the
  // program; standard error goes to Stderr. A call that waits longer than
  // half a minute is ended and gives 124.
  int Shell(std::string command) {
    for (auto at = command.find("{batch}"); at != std::string::npos; at = command.find("{batch}"))
      command.replace(at, 7, std::string("timeout 30 '") + TOMVELAR_BATCH_EXE + "'");
    const std::string line = "cd '" + Dir + "' && { " + command + " ; } 2> '" + Dir + "err.txt'";
    const int status = std::system(("bash -c \"" + Escaped(line) + "\"").c_str());
    Stderr = Read(Dir + "err.txt");
    std::filesystem::remove(Dir + "err.txt");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  static std::string Escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
      if (c == '"' || c == '\\' || c == '$' || c == '`') out += '\\';
      out += c;
    }
    return out;
  }
};

TEST_F(HostileInput, EachCaseGivesItsMessageAndStatusWithoutWaiting) {
  struct Case {
    const char* What;
    const char* Setup;    // shell commands run first in the test's directory
    const char* Command;  // {batch} is the program
    int Status;
    const char* Says;
  };
  const Case cases[] = {
      {"standard output closed", "", "{batch} --ticks 2 >&-", 1,
       "standard output was closed when the program started; give --out FILE"},
      {"standard output closed, rows to /dev/stdout", "", "{batch} --ticks 2 --out /dev/stdout >&-",
       1, "--out: \"/dev/stdout\" was closed when the program started"},
      {"a named pipe where the temporary file goes", "mkfifo .out.csv.part",
       "{batch} --ticks 2 --out out.csv", 2,
       "its temporary file \".out.csv.part\" is not a regular file"},
      {"a named pipe where the record goes", "mkfifo out.csv.sweep",
       "{batch} --ticks 2 --runs 2 --out out.csv", 2,
       "\"out.csv.sweep\" is a named pipe, not a regular file"},
      {"a named pipe as the record to resume", "mkfifo out.csv.sweep",
       "{batch} --ticks 2 --runs 2 --out out.csv --resume", 2,
       "--resume: cannot read the sweep record: \"out.csv.sweep\" is a named pipe"},
      {"a named pipe as a part to merge", "mkfifo part.csv", "{batch} --merge part.csv", 2,
       "\"part.csv\" is no regular file"},
      {"standard input closed for --schedule -", "", "{batch} --schedule - <&-", 2,
       "--schedule: standard input, line 1: the first line must be the header"},
      {"an endless line for --schedule -", "", "yes | tr -d '\\n' | {batch} --schedule -", 2,
       "standard input, line 1: longer than 4096 bytes; no row of a run file is that long"},
      {"control bytes in a run file",
       "printf 'tick,parameter,value\\r\\n0,sca\\000le\\r,1\\n' > run.csv",
       "{batch} --schedule run.csv", 2, "unknown parameter \"sca\\x00le\\r\";"},
      {"a header with a carriage return inside", "printf 'tick,para\\rmeter,value\\n' > run.csv",
       "{batch} --schedule run.csv", 2, "not \"tick,para\\rmeter,value\""},
      {"a field of 100 kB", "head -c 100000 /dev/zero | tr '\\0' x > field.txt",
       "{batch} --scale $(cat field.txt)", 2, "xxx\xE2\x80\xA6\" (100000 bytes in all) is not"},
      {"ticks beyond their range", "", "{batch} --ticks 2147483648", 2,
       "--ticks: \"2147483648\" is outside 0 to 2147483647"},
      {"runs beyond 64 bits", "", "{batch} --runs 18446744073709551616", 2,
       "--runs: \"18446744073709551616\" is outside 1 to 2147483647"},
      {"two different names, both too long", "",
       "{batch} --out $(printf 'a%.0s' {1..300}) --cells $(printf 'b%.0s' {1..300})", 2,
       "(300 bytes in all): File name too long"},
      {"the version, which needs nothing else", "", "{batch} --version >&2", 0,
       "tomvelar-batch 0.1\n"},
      {"the version, with standard output closed", "", "{batch} --version >&-", 1,
       "--version: standard output is closed"},
      {"terminal escapes in a value", "", "{batch} --markets $'5\\e[2J\\r'", 2,
       "number of markets: \"5\\x1b[2J\\r\" is not a whole number"},
      {"a cost beyond its range, named as typed", "", "{batch} --prod-cost 1e16", 2,
       "--prod-cost: \"1e16\" is outside 0 to 2147483647"},
      // Numbers no double holds, or no parameter keeps, named as typed.
      {"the largest double as a parameter", "", "{batch} --scale 1.7976931348623157e308", 2,
       "--scale: \"1.7976931348623157e308\" is out of a parameter's range: it keeps 15 "
       "significant digits, from -1.79769313486231e+308 to 1.79769313486231e+308"},
      {"a rate past the largest double", "", "{batch} --travel-rate 1e400", 2,
       "--travel-rate: \"1e400\" is out of range: numbers go from -1.7976931348623157e+308"},
      {"the largest double in a run file",
       "printf 'tick,parameter,value\\n0,scale,1\\n3,scale,1.7976931348623157e308\\n' > run.csv",
       "{batch} --schedule run.csv", 2,
       "\"run.csv\", line 3: scale: \"1.7976931348623157e308\" is out of a parameter's range"},
      {"a range that ends past the largest double", "", "{batch} --scale 1:1e999:1", 2,
       "--scale: range \"1:1e999:1\" needs three numbers start:stop:step: \"1e999\" is out of "
       "range"},
      {"a seed past every double, read as a seed", "", "{batch} --seed 1e400,1", 2,
       "--seed: \"1e400\" is outside 0 to 4294967295"},
      {"blanks around a value that is not whole, named as typed", "", "{batch} --seed ' 1.5 '", 2,
       "--seed: \" 1.5 \" is not a whole number"},
      {"whole settings written as tables write them", "",
       "{batch} --markets 1e1 --seed 1e+05 --prod-cost 1.5e2 --ticks 1 --summary >&2", 0,
       "tick,active_markets"},
      {"a direction override and a C1 control in a value", "",
       "{batch} --scale $'1\\xe2\\x80\\xae2\\xc2\\x9b'", 2, "\"1\\u202e2\\u009b\" is not a number"},
      {"a Latin-1 byte in a run file",
       "printf 'tick,parameter,value\\n0,scale,caf\\351\\n' > run.csv",
       "{batch} --schedule run.csv", 2, "line 2: scale: \"caf\\xe9\" is not a number"},
      {"a hard link at the temporary's name", "echo keep > keep.txt && ln keep.txt .out.csv.part",
       "{batch} --ticks 2 --out out.csv; s=$?; grep -qx keep keep.txt && exit $s", 2,
       "\".out.csv.part\" has other names (hard links)"},
      {"grids that cannot be written: no rows either", "",
       "{batch} --ticks 2 --out out.csv --cells /dev/full; s=$?; test ! -e out.csv && exit $s", 1,
       "writing \"/dev/full\": No space left on device"},
      {"two paths through a loop of links", "ln -s loop2 loop1 && ln -s loop1 loop2",
       "{batch} --out loop1/a.csv --cells loop2/b.csv", 2,
       "--out: cannot write \"loop1/a.csv\": Too many levels of symbolic links"},
  };
  for (const Case& c : cases) {
    if (*c.Setup) {
      ASSERT_EQ(Shell(c.Setup), 0) << c.What << ": " << Stderr;
    }
    EXPECT_EQ(Shell(c.Command), c.Status) << c.What << ": " << Stderr;
    EXPECT_NE(Stderr.find(c.Says), std::string::npos) << c.What << ": " << Stderr;
    std::filesystem::remove_all(Dir);
    std::filesystem::create_directory(Dir);
  }
}

// With standard error or output closed, no message and no row lands in a
// file the program opened instead.
TEST_F(HostileInput, ClosedStandardDescriptorsAreNotTakenByFiles) {
  const std::string files = " --ticks 2 --markets 70000 --out out.csv --cells cells.csv";
  for (const char* closed : {"2>&-", ">&-", "<&- >&- 2>&-"}) {
    EXPECT_EQ(Shell("{batch}" + files + " " + closed), 0) << closed << ": " << Stderr;
    EXPECT_TRUE(Read(Dir + "out.csv").starts_with("tick,market,x,y,cells,price\n0,0,")) << closed;
    EXPECT_TRUE(Read(Dir + "cells.csv").starts_with("row,col,market\n0,0,")) << closed;
    EXPECT_EQ(Read(Dir + "out.csv").find("note"), std::string::npos) << closed;
    EXPECT_EQ(Read(Dir + "out.csv").find("4464"), std::string::npos) << closed;
  }
}

// A record is taken at its word only when its files hold exactly the runs it
// counts; otherwise the sweep starts anew, and the files end as an
// uninterrupted sweep's.
TEST_F(HostileInput, ARecordThatDisagreesWithItsFilesIsNotTakenOver) {
  const std::string sweep = "--ticks 5 --markets 3,5 --runs 3 --cell-size 40";
  const std::string outputs = " --out out.csv --cells cells.csv";
  ASSERT_EQ(Run(sweep + " --out whole.csv --cells whole-cells.csv"), 0) << Stderr;
  const std::string rows = Read(Dir + "whole.csv");
  const std::string grids = Read(Dir + "whole-cells.csv");
  // The text of the first `runs` runs.
  const auto upTo = [](const std::string& text, int runs) {
    std::size_t end = text.find('\n') + 1;
    for (std::size_t next; end < text.size() && std::stoi(text.substr(end)) < runs; end = next)
      next = text.find('\n', end) + 1;
    return text.substr(0, end);
  };
  struct Case {
    const char* What;
    int Held;  // complete runs in the files
    int Done;  // runs the record counts
    long Cut;  // bytes the record's count of rows falls short of the file's
    const char* Says;
    bool Edited = false;  // a digit of the rows changed in place after the record
  };
  const Case cases[] = {
      {"all agree", 4, 4, 0, ""},
      {"a record that counts too few runs", 4, 2, 0,
       "it holds 4 runs of the sweep, its record 2 runs"},
      {"a record that counts too many runs", 2, 4, 0,
       "it holds 2 runs of the sweep, its record 4 runs"},
      {"a byte count within a line", 4, 4, 9, "it ends within a line: cut short"},
      {"bytes before the first run", 0, 0, 0, "its record counts no runs, yet"},
      {"a digit changed in place", 4, 4, 0, "the hash of its rows differs from its record's", true},
  };
  for (const Case& c : cases) {
    const std::string heldRows = upTo(rows, c.Held);
    const std::string heldGrids = upTo(grids, c.Held);
    std::string onDisk = heldRows;
    if (c.Edited) {
      // The last digit of the first row's price, another digit of the same size.
      const std::size_t at = onDisk.find('\n', onDisk.find('\n') + 1) - 1;
      onDisk[at] = onDisk[at] == '2' ? '3' : '2';
    }
    std::ofstream(Dir + ".out.csv.part") << onDisk;
    std::ofstream(Dir + ".cells.csv.part") << heldGrids;
    TSweepRecord record;
    record.Program = ThisProgram();
    record.Started = UtcNow();
    record.Runs = 6;
    record.Done = static_cast<std::uint64_t>(c.Done);
    record.OutBytes = heldRows.size() - static_cast<std::size_t>(c.Cut);
    record.OutHash = TChecksum::Of(std::string_view(heldRows).substr(0, record.OutBytes));
    record.CellsBytes = heldGrids.size();
    record.CellsHash = TChecksum::Of(heldGrids);
    for (const std::string args = sweep + outputs;
         const auto& word : {"--ticks", "5", "--markets", "3,5", "--runs", "3", "--cell-size", "40",
                             "--out", "out.csv", "--cells", "cells.csv"})
      record.Args.emplace_back(word);
    const TOutcome written = WriteSweepRecord(Dir + "out.csv.sweep", record);
    ASSERT_TRUE(written) << written.Message;

    EXPECT_EQ(Run(sweep + outputs + " --resume"), 0) << c.What << ": " << Stderr;
    if (*c.Says) {
      EXPECT_NE(Stderr.find("do not agree with their record ("), std::string::npos) << Stderr;
      EXPECT_NE(Stderr.find(c.Says), std::string::npos) << c.What << ": " << Stderr;
    } else {
      EXPECT_EQ(Stderr, "") << c.What;
    }
    EXPECT_TRUE(Read(Dir + "out.csv") == rows) << c.What;
    EXPECT_TRUE(Read(Dir + "cells.csv") == grids) << c.What;
  }
}

// A record that reads as no record, or whose files are not as it counts,
// vouches for nothing: the sweep starts anew with a note saying why, and
// writes a true record. Only a record that cannot be read at all is refused.
TEST_F(HostileInput, ARecordThatIsNoRecordStartsTheSweepAnew) {
  const std::string sweep = "{batch} --ticks 5 --markets 3,5 --runs 3 --cell-size 40 --out out.csv";
  struct Case {
    const char* What;
    const char* Setup;  // run on a finished sweep's out.csv and its record
    int Status;
    const char* Says;
  };
  const Case cases[] = {
      {"an empty record", "rm out.csv && : > out.csv.sweep", 0,
       "--resume: \"out.csv.sweep\" is not a sweep record (it is empty); the sweep starts from the "
       "beginning"},
      {"bytes of another kind of file", "printf 'PK\\003\\004\\377\\n' > out.csv.sweep", 0,
       "is not a sweep record (it does not start with \"# tomvelar-batch sweep record\")"},
      {"more than a record can hold", "truncate -s 9M out.csv.sweep", 0,
       "(it has 9437184 bytes, more than a record (8388608) can have)"},
      {"a record cut short", "truncate -s -5 out.csv.sweep", 0,
       "(it is cut short: its last line has no end)"},
      {"a count edited by hand", "sed -i 's/^done .*/done lots/' out.csv.sweep", 0,
       "(line 5 \"done lots\" cannot be read)"},
      {"an argument edited by hand", "sed -i 's/^arg --markets$/arg --marktes/' out.csv.sweep", 0,
       "(its arguments cannot be read: --marktes: unknown option)"},
      {"an unfinished file cut short",
       "mv out.csv .out.csv.part && truncate -s 100 .out.csv.part && "
       "sed -i 's/^done 6$/done 5/' out.csv.sweep",
       0, "the unfinished file \".out.csv.part\" has 100 bytes, fewer than the "},
      {"a finished file cut short", "truncate -s 100 out.csv", 0,
       "\"out.csv\" has 100 bytes, its record "},
      {"the unfinished files gone", "rm out.csv && sed -i 's/^done 6$/done 5/' out.csv.sweep", 0,
       "the unfinished files of \"out.csv\" are gone"},
      {"a directory in the record's place", "rm out.csv.sweep && mkdir out.csv.sweep", 2,
       "--resume: cannot read the sweep record: \"out.csv.sweep\": Is a directory"},
  };
  ASSERT_EQ(Shell(sweep + " && mv out.csv whole.csv && rm out.csv.sweep"), 0) << Stderr;
  const std::string whole = Read(Dir + "whole.csv");
  for (const Case& c : cases) {
    ASSERT_EQ(Shell(sweep), 0) << Stderr;
    ASSERT_EQ(Shell(c.Setup), 0) << c.What << ": " << Stderr;
    EXPECT_EQ(Shell(sweep + " --resume"), c.Status) << c.What << ": " << Stderr;
    EXPECT_NE(Stderr.find(c.Says), std::string::npos) << c.What << ": " << Stderr;
    // Refused, the finished file stays; started anew, it ends as it was.
    EXPECT_TRUE(Read(Dir + "out.csv") == whole) << c.What;
    if (c.Status == 0) {
      EXPECT_EQ(Shell(sweep + " --resume"), 0) << c.What;
      EXPECT_NE(Stderr.find("all 6 runs of \"out.csv\" are done"), std::string::npos)
          << c.What << ": " << Stderr;
    }
    ASSERT_EQ(Shell("rm -rf out.csv out.csv.sweep .out.csv.part"), 0);
  }
}

// A run that fails after its rows were made (its picture cannot be written)
// is not counted as kept: the runs before it are, and --resume goes on from
// there to the files of an uninterrupted sweep.
TEST_F(HostileInput, ARunThatFailsIsNotCountedAsKept) {
  const std::string sweep =
      "--markets 5,10 --scale 1,1.1,1.2 --runs 2 --ticks 20 --summary "
      "--cell-size 20 --frame 'f/{run}.png'";
  ASSERT_EQ(Shell("mkdir whole f && cd whole && mkdir f && {batch} " + sweep + " --out o.csv"), 0)
      << Stderr;
  ASSERT_EQ(Shell("ln -s /dev/full f/5.png"), 0);
  EXPECT_EQ(Shell("{batch} " + sweep + " --jobs 1 --out o.csv"), 1);
  EXPECT_NE(Stderr.find("5 of 12 runs are kept"), std::string::npos) << Stderr;
  ASSERT_EQ(Shell("rm f/5.png && {batch} " + sweep + " --out o.csv --resume"), 0) << Stderr;
  EXPECT_EQ(Stderr, "");  // taken over, not started anew
  EXPECT_TRUE(Read(Dir + "o.csv") == Read(Dir + "whole/o.csv"));
}

}  // namespace
