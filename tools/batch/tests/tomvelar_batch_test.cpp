// The program itself: exit status, messages and files.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "batch_program.h"

namespace {

struct BadCall {
  const char* Args;   // {dir} stands for the test's directory
  const char* Named;  // the argument the message names
};

void PrintTo(const BadCall& c, std::ostream* os) { *os << c.Args; }

class BadCallTest : public BatchProgram, public ::testing::WithParamInterface<BadCall> {};

TEST_P(BadCallTest, ExitsWithStatus2AndLeavesNoFile) {
  std::string args = GetParam().Args;
  for (auto at = args.find("{dir}"); at != std::string::npos; at = args.find("{dir}"))
    args.replace(at, 5, Dir);
  EXPECT_EQ(Run(args + " --out '" + Dir + "out.csv' --cells '" + Dir + "cells.csv'"), 2);
  std::string named = GetParam().Named;
  for (auto at = named.find("{dir}"); at != std::string::npos; at = named.find("{dir}"))
    named.replace(at, 5, Dir);
  EXPECT_NE(Stderr.find(named), std::string::npos) << Stderr;
  // Standard output stays empty and is the only file there.
  EXPECT_EQ(Files(), std::vector<std::string>{"stdout.txt"});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadCallTest,
    ::testing::Values(
        BadCall{"--markets abc", "--markets"}, BadCall{"--cell-size 0", "--cell-size"},
        BadCall{"--scale 1.x", "--scale"}, BadCall{"--ticks", "--ticks"},
        BadCall{"--shard 4/4", "--shard"}, BadCall{"--frobnicate", "--frobnicate"},
        BadCall{"--seed 1,2 --frame '{dir}f.png'", "--frame"},
        BadCall{"--frame '{dir}no/such/dir/f.png'", "--frame"},
        // A sweep's record is not written either:
        BadCall{"--seed 1,2 --frame '{dir}no/such/dir/f{run}.png'", "--frame"},
        // Refused before anything is written:
        BadCall{"--frame '{dir}./out.csv'", "--frame"}, BadCall{"--scale +-5", "--scale"},
        BadCall{"--travel-rate 0,05", "--travel-rate"}, BadCall{"--scale 1,1", "--scale"},
        BadCall{"--prod-cost -5", "--prod-cost"}, BadCall{"--resume --out -", "--out"},
        BadCall{"--schedule '{dir}missing.csv'", "--schedule: \"{dir}missing.csv\": No such"},
        BadCall{"--schedule - < /dev/null", "--schedule: standard input, line 1:"}));

TEST_F(BatchProgram, AnOutputThatCannotBeAFileIsABadArgument) {
  for (const std::string& out : {Dir + "missing/out.csv", Dir, Dir + "."}) {
    EXPECT_EQ(Run("--out '" + out + "'"), 2) << out;
    EXPECT_NE(Stderr.find("--out"), std::string::npos) << Stderr;
    EXPECT_EQ(Files(), std::vector<std::string>{"stdout.txt"});
  }
}

TEST_F(BatchProgram, ARunLeavesExactlyItsFilesAndAQuietStandardError) {
  EXPECT_EQ(Run("--ticks 2 --markets 3 --cell-size 20 --out '" + Dir + "out.csv' --cells '" + Dir +
                "cells.csv' --frame '" + Dir + "frame.png'"),
            0);
  EXPECT_EQ(Stderr, "");
  EXPECT_EQ(Files(), (std::vector<std::string>{"cells.csv", "frame.png", "out.csv", "stdout.txt"}));
  std::ifstream out(Dir + "out.csv");
  std::string header;
  std::getline(out, header);
  EXPECT_EQ(header, "tick,market,x,y,cells,price");
}

// What a path is after a run wrote to it: its kind, and for a link its target.
std::string KindOf(const std::string& path) {
  struct stat info;
  if (lstat(path.c_str(), &info) != 0) return "missing";
  if (S_ISLNK(info.st_mode)) return "link";
  if (S_ISFIFO(info.st_mode)) return "fifo";
  if (S_ISCHR(info.st_mode)) return "character device";
  if (S_ISREG(info.st_mode)) return "file";
  return "other";
}

TEST_F(BatchProgram, AnOutputThatIsNotARegularFileIsWrittenInPlaceNeverReplaced) {
  // A pipe: the rows stream to whoever reads it.
  const std::string fifo = Dir + "pipe";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::string piped;
  std::thread reader([&] {
    std::ifstream in(fifo);
    std::stringstream text;
    text << in.rdbuf();
    piped = text.str();
  });
  EXPECT_EQ(Run("--ticks 1 --markets 2 --cell-size 101 --out '" + fifo + "'"), 0) << Stderr;
  if (KindOf(fifo) != "fifo") {
    reader.detach();  // still waiting on the pipe that was replaced
    FAIL() << "the pipe was replaced by a " << KindOf(fifo);
  }
  reader.join();
  EXPECT_EQ(piped.substr(0, piped.find('\n')), "tick,market,x,y,cells,price");
  std::remove(fifo.c_str());

  // A character device: a node of its own standing for /dev/null, so that a
  // fault here cannot harm the machine's. Making one needs root.
  const std::string null = Dir + "null";
  if (mknod(null.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
    for (const char* option : {"--out", "--cells", "--frame"}) {
      EXPECT_EQ(Run("--ticks 1 --cell-size 101 " + std::string(option) + " '" + null + "'"), 0)
          << option << ": " << Stderr;
      EXPECT_EQ(KindOf(null), "character device") << option;
    }
    std::remove(null.c_str());
  }

  // A symbolic link: the file it points to is written, the link stays.
  ASSERT_EQ(symlink("target.csv", (Dir + "link.csv").c_str()), 0);
  EXPECT_EQ(Run("--ticks 1 --cell-size 101 --out '" + Dir + "link.csv'"), 0) << Stderr;
  EXPECT_EQ(KindOf(Dir + "link.csv"), "link");
  EXPECT_EQ(KindOf(Dir + "target.csv"), "file");
  EXPECT_EQ(Files(), (std::vector<std::string>{"link.csv", "stdout.txt", "target.csv"}));
}

TEST_F(BatchProgram, AReaderThatGoesAwayLeavesNoTemporaryFile) {
  // The grid streams to a reader that stops after one byte, while out.csv is
  // still being written under its temporary name.
  Run("--ticks 2 --cell-size 1 --out out.csv --cells - | head -c 1");
  EXPECT_EQ(Files(), std::vector<std::string>{"stdout.txt"});
}

TEST_F(BatchProgram, OutputsAreTheFilesTheirNamesReach) {
  std::ofstream(Dir + "a.csv") << "old";
  ASSERT_EQ(link((Dir + "a.csv").c_str(), (Dir + "hard.csv").c_str()), 0);
  const std::string longName = std::string(251, 'n') + ".csv";  // 255 bytes
  struct Case {
    std::string Args;
    int Status;
    std::string Says;  // in standard error
    bool ToStandardOutput = false;
  };
  const Case cases[] = {
      {"--out a.csv --cells hard.csv", 2, "--cells: the same file as --out"},
      {"--out - --cells /dev/stdout", 2, "--cells: the same file as --out"},
      {"--out /dev/full", 1, "writing \"/dev/full\": No space left on device"},
      {"--seed 0,1 --out " + longName, 0, ""},
      {"--out -", 0, "", true},
      {"--out /dev/stdout", 0, "", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run("--ticks 1 --cell-size 101 " + c.Args), c.Status) << c.Args;
    EXPECT_NE(Stderr.find(c.Says), std::string::npos) << c.Args << ": " << Stderr;
    if (c.ToStandardOutput) {
      EXPECT_EQ(Read(Dir + "stdout.txt").substr(0, 28), "tick,market,x,y,cells,price\n");
    }
  }
  EXPECT_EQ(Read(Dir + "a.csv"), "old");
  // The long name, and its sweep record cut to fit.
  const std::vector<std::string> files = Files();
  EXPECT_EQ(std::count(files.begin(), files.end(), longName), 1);
  EXPECT_EQ(std::count_if(files.begin(), files.end(),
                          [](const std::string& f) { return f.ends_with(".sweep"); }),
            1);
  EXPECT_EQ(files.size(), 5u);  // a.csv, hard.csv, stdout.txt and the two
}

TEST_F(BatchProgram, ResumingWithNothingToTakeOverRunsTheSweep) {
  const std::string sweep = "--seed 0:3:1 --ticks 3 --cell-size 40 --out out.csv";
  ASSERT_EQ(Run(sweep), 0) << Stderr;
  const std::string whole = Read(Dir + "out.csv");
  std::filesystem::remove(Dir + "out.csv");
  std::filesystem::remove(Dir + "out.csv.sweep");

  EXPECT_EQ(Run(sweep + " --resume"), 0) << Stderr;
  EXPECT_NE(Stderr.find("holds no interrupted sweep"), std::string::npos) << Stderr;
  EXPECT_EQ(Read(Dir + "out.csv"), whole);
  // Once finished, there is nothing left to do, and the file stays as it is.
  EXPECT_EQ(Run(sweep + " --resume --jobs 1"), 0) << Stderr;
  EXPECT_NE(Stderr.find("all 4 runs"), std::string::npos) << Stderr;
  EXPECT_EQ(Read(Dir + "out.csv"), whole);
  EXPECT_EQ(Files(), (std::vector<std::string>{"out.csv", "out.csv.sweep", "stdout.txt"}));
}

TEST_F(BatchProgram, ASweepOfARunFileIsTakenOverAndMergedOnlyWithTheSameRows) {
  std::ofstream(Dir + "run.csv") << "tick,parameter,value\n0,markets,4\n2,scale,1.2\n";
  const std::string sweep = "--seed 0:3:1 --ticks 4 --cell-size 40 --schedule ";
  ASSERT_EQ(Run(sweep + "run.csv --out out.csv"), 0) << Stderr;
  const std::string whole = Read(Dir + "out.csv");
  // The same rows from standard input: nothing is left to do.
  EXPECT_EQ(Run(sweep + "- --out out.csv --resume < run.csv"), 0) << Stderr;
  EXPECT_NE(Stderr.find("all 4 runs"), std::string::npos) << Stderr;

  std::ofstream(Dir + "run.csv") << "tick,parameter,value\n0,markets,4\n3,scale,1.2\n";
  EXPECT_EQ(Run(sweep + "run.csv --out out.csv --resume"), 2);
  EXPECT_NE(Stderr.find("--schedule: the run file's rows differ then and now"), std::string::npos)
      << Stderr;
  EXPECT_EQ(Read(Dir + "out.csv"), whole);

  // Shards merge when their records keep the same rows, however they were read.
  std::ofstream(Dir + "run.csv") << "tick,parameter,value\n0,markets,4\n2,scale,1.2\n";
  ASSERT_EQ(Run(sweep + "run.csv --shard 0/2 --out part-0.csv"), 0) << Stderr;
  ASSERT_EQ(Run(sweep + "- --shard 1/2 --out part-1.csv < run.csv"), 0) << Stderr;
  ASSERT_EQ(Run("--merge --out merged.csv part-0.csv part-1.csv"), 0) << Stderr;
  EXPECT_EQ(Read(Dir + "merged.csv"), whole);
  std::ofstream(Dir + "other.csv") << "tick,parameter,value\n0,markets,4\n3,scale,1.2\n";
  ASSERT_EQ(Run(sweep + "other.csv --shard 1/2 --out part-1.csv"), 0) << Stderr;
  EXPECT_EQ(Run("--merge --out merged.csv part-0.csv part-1.csv"), 2);
  EXPECT_NE(Stderr.find("--schedule: the run file's rows differ in"), std::string::npos) << Stderr;

  // A run file's setting cannot be given on the command line too.
  EXPECT_EQ(Run(sweep + "run.csv --markets 5 --out other.csv"), 2);
  EXPECT_NE(Stderr.find("--schedule: the run file \"run.csv\" gives markets, and so does "
                        "--markets"),
            std::string::npos)
      << Stderr;
  EXPECT_EQ(Run(sweep + "run.csv --out run.csv"), 2);
  EXPECT_NE(Stderr.find("--out: the same file as --schedule"), std::string::npos) << Stderr;
}

// A sweep stopped by a signal, then taken over.
struct Interruption {
  int Signal;
  bool Ignored;            // the signal is ignored from the start, as under nohup
  const char* Jobs;        // of the sweep that is stopped
  const char* ResumeJobs;  // of the one that goes on
  const char* Shard;       // empty: the whole sweep
  bool AfterARecord;       // stopped once some runs are recorded, else at once
  const char* Every = "";  // rows of every K-th tick only
  bool Edited = false;     // a digit of the recorded rows changed before the resume
  bool Outcomes = false;   // an outcome row per run instead of rows by tick
};

void PrintTo(const Interruption& c, std::ostream* os) {
  *os << strsignal(c.Signal) << (c.Ignored ? " (ignored)" : "") << ", " << c.Jobs << " then "
      << c.ResumeJobs << " jobs, shard '" << c.Shard << "', "
      << (c.AfterARecord ? "after a record" : "at once") << (*c.Every ? ", --every " : "")
      << c.Every << (c.Edited ? ", a digit edited" : "") << (c.Outcomes ? ", outcomes" : "");
}

class InterruptedSweepTest : public BatchProgram,
                             public ::testing::WithParamInterface<Interruption> {
 protected:
  // Runs of about a tenth of a second each, writing every kind of output.
  std::string Sweep() const {
    std::string args = "--markets 40 --cell-size 10 --scale 1.02 --seed 0:23:1 --ticks " +
                       std::to_string(TOMVELAR_INTERRUPTED_SWEEP_TICKS) +
                       (GetParam().Outcomes ? " --outcomes out.csv" : " --summary --out out.csv") +
                       " --cells cells.csv --frame f{run}.png";
    if (*GetParam().Shard) args += std::string(" --shard ") + GetParam().Shard;
    if (*GetParam().Every) args += std::string(" --every ") + GetParam().Every;
    return args;
  }

  // Starts the program in `dir` without a shell, so that the signal reaches
  // it alone; `ignored` (when not 0) is a signal it starts ignoring.
  static pid_t Start(const std::string& dir, const std::string& args, int ignored = 0) {
    std::vector<std::string> words{TOMVELAR_BATCH_EXE};
    std::istringstream in(args);
    for (std::string word; in >> word;) words.push_back(word);
    const pid_t pid = fork();
    if (pid == 0) {
      std::vector<char*> argv;
      for (std::string& word : words) argv.push_back(word.data());
      argv.push_back(nullptr);
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, STDOUT_FILENO);
      dup2(null, STDERR_FILENO);
      if (ignored) signal(ignored, SIG_IGN);
      if (chdir(dir.c_str()) == 0) execv(argv[0], argv.data());
      _exit(127);
    }
    return pid;
  }

  // The runs the record beside out.csv calls done; 0 while there is none.
  std::uint64_t RecordedRuns() const {
    const std::string record = Read(Dir + "out.csv.sweep");
    const auto at = record.find("\ndone ");
    return at == std::string::npos ? 0 : std::stoull(record.substr(at + 6));
  }

  // The files of the sweep run through without a stop, by name (made once).
  const std::map<std::string, std::string>& Uninterrupted() {
    static std::map<std::string, std::map<std::string, std::string>> made;
    auto& files = made[std::string(GetParam().Shard) + " " + GetParam().Every];
    if (files.empty()) {
      const std::string dir = Dir + "whole/";
      std::filesystem::create_directory(dir);
      const pid_t pid = Start(dir, Sweep() + " --jobs 2");
      int status = 0;
      waitpid(pid, &status, 0);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
      for (const std::string& name : Files(dir))
        if (name != "out.csv.sweep") files[name] = Read(dir + name);
      std::filesystem::remove_all(dir);
    }
    return files;
  }
};

TEST_P(InterruptedSweepTest, GoesOnToTheFilesOfAnUninterruptedSweep) {
  const Interruption& c = GetParam();
  const auto& whole = Uninterrupted();
  ASSERT_GT(whole.size(), 3u);

  const pid_t pid = Start(Dir, Sweep() + " --jobs " + c.Jobs, c.Ignored ? c.Signal : 0);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  int status = 0;
  bool ended = false;
  if (c.AfterARecord) {
    while (!(ended = waitpid(pid, &status, WNOHANG) == pid) && RecordedRuns() == 0 &&
           std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
  } else {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (!ended) {
    kill(pid, c.Signal);
    waitpid(pid, &status, 0);
  }
  // An ignored signal does not stop the sweep.
  if (c.Ignored) {
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }

  // Other arguments are refused, and leave what is there alone. (Stopped at
  // once, the sweep may not have recorded itself yet: then there is nothing
  // to refuse, and --resume runs the sweep it is given.)
  if (c.AfterARecord) {
    std::ofstream(Dir + "stdout.txt").close();
    const std::vector<std::string> before = Files();
    EXPECT_EQ(Run(Sweep() + " --width=400 --resume"), 2);
    EXPECT_NE(Stderr.find("--width not given then, 400 now"), std::string::npos) << Stderr;
    EXPECT_EQ(Files(), before);
  }

  if (c.Edited) {
    // The last digit of the first row, at the same size: the record's hash tells.
    std::fstream part(Dir + ".out.csv.part", std::ios::in | std::ios::out | std::ios::binary);
    std::string header;
    std::string row;
    std::getline(part, header);
    std::getline(part, row);
    ASSERT_FALSE(row.empty());
    part.seekp(static_cast<std::streamoff>(header.size() + row.size()));
    part.put(row.back() == '1' ? '2' : '1');
  }
  ASSERT_EQ(Run(Sweep() + " --resume --jobs " + c.ResumeJobs), 0) << Stderr;
  if (c.Edited) {
    EXPECT_NE(Stderr.find("the hash of its rows differs from its record's"), std::string::npos)
        << Stderr;
  }
  std::vector<std::string> expected{"out.csv.sweep", "stdout.txt"};
  for (const auto& [name, contents] : whole) {
    expected.push_back(name);
    EXPECT_TRUE(Read(Dir + name) == contents) << name << " differs";
  }
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Files(), expected);  // no temporary file is left
}

INSTANTIATE_TEST_SUITE_P(
    Signals, InterruptedSweepTest,
    ::testing::Values(Interruption{SIGKILL, false, "1", "2", "", false},
                      Interruption{SIGKILL, false, "1", "1", "", true},
                      Interruption{SIGKILL, false, "2", "1", "1/3", true},
                      Interruption{SIGINT, false, "2", "2", "", true},
                      Interruption{SIGINT, false, "1", "2", "1/3", true},
                      Interruption{SIGTERM, false, "2", "1", "", false},
                      Interruption{SIGHUP, true, "2", "1", "1/3", true},
                      Interruption{SIGINT, false, "2", "1", "1/3", true, "8"},
                      Interruption{SIGKILL, false, "1", "2", "", true, "8"},
                      Interruption{SIGKILL, false, "1", "2", "", true, "", true},
                      Interruption{SIGKILL, false, "2", "1", "1/3", true, "", false, true},
                      Interruption{SIGINT, false, "1", "2", "", true, "", true, true}));

TEST_F(BatchProgram, MergesToStandardOutputAndRefusesWithStatus2) {
  const std::string sweep = "--seed 0:3:1 --ticks 2 --cell-size 40 --summary";
  ASSERT_EQ(Run(sweep + " --out whole.csv"), 0) << Stderr;
  for (const char* shard : {"0/2", "1/2"})
    ASSERT_EQ(Run(sweep + " --shard " + shard + " --out part-" + shard[0] + ".csv"), 0) << Stderr;

  EXPECT_EQ(Run("--merge part-1.csv part-0.csv"), 0) << Stderr;
  EXPECT_EQ(Stderr, "");
  EXPECT_TRUE(Read(Dir + "stdout.txt") == Read(Dir + "whole.csv"));

  EXPECT_EQ(Run("--merge --out merged.csv part-1.csv part-1.csv"), 2);
  EXPECT_NE(Stderr.find("shard 0/2 is missing"), std::string::npos) << Stderr;
  EXPECT_EQ(Stderr.find("--help"), std::string::npos) << Stderr;  // the arguments were fine
  EXPECT_EQ(Read(Dir + "stdout.txt"), "");
  EXPECT_FALSE(std::filesystem::exists(Dir + "merged.csv"));
}

TEST_F(BatchProgram, ANoteTellsWhenASettingIsTakenModulo65536) {
  EXPECT_EQ(Run("--ticks 0 --markets 65537"), 0);
  EXPECT_NE(Stderr.find("--markets"), std::string::npos) << Stderr;
  EXPECT_NE(Stderr.find("taken as 1"), std::string::npos) << Stderr;
}

}  // namespace

namespace {

std::vector<std::vector<std::string>> CsvRows(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> fields;
    std::istringstream cut(line);
    for (std::string field; std::getline(cut, field, ',');) fields.push_back(field);
    if (!line.empty() && line.back() == ',') fields.emplace_back();
    rows.push_back(fields);
  }
  return rows;
}

// Each run's outcome is what its rows by tick say, read to where it settled:
// as many ticks, a cycle that closes at the last of them, and each measure's
// least and most over the last cycle's rows.
TEST_F(BatchProgram, TheOutcomesAreTheRowsReadToWhereEachRunSettled) {
  const std::string sweep =
      "--markets 12 --cell-size 9 --scale 0.98,1,1.1,1.3 --runs 3 --ticks 600 --until-settled";
  ASSERT_EQ(Run(sweep + " --outcomes outcomes.csv"), 0) << Stderr;
  ASSERT_EQ(Run(sweep + " --summary --out rows.csv"), 0) << Stderr;
  const auto outcomes = CsvRows(Read(Dir + "outcomes.csv"));
  const auto rows = CsvRows(Read(Dir + "rows.csv"));
  const auto column = [](const std::vector<std::string>& header, const std::string& name) {
    return static_cast<std::size_t>(std::find(header.begin(), header.end(), name) - header.begin());
  };
  const std::vector<std::string>& head = outcomes.front();
  ASSERT_EQ(outcomes.size(), 13u);
  for (std::size_t r = 1; r < outcomes.size(); ++r) {
    const auto& outcome = outcomes[r];
    std::vector<std::vector<std::string>> mine;
    for (std::size_t k = 1; k < rows.size(); ++k)
      if (rows[k][0] == outcome[0]) mine.push_back(rows[k]);
    ASSERT_EQ(outcome[column(head, "settled")], "1") << "run " << outcome[0];
    const auto ticks = std::stoul(outcome[column(head, "ticks")]);
    const auto at = std::stoul(outcome[column(head, "settled_at")]);
    const auto period = std::stoul(outcome[column(head, "period")]);
    EXPECT_EQ(mine.size(), ticks) << "run " << outcome[0];
    EXPECT_EQ(at + period + 1, ticks) << "run " << outcome[0] << ": stops as the cycle closes";
    for (const char* measure : {"active_markets", "largest_share", "hhi", "mean_price"}) {
      const std::size_t at_rows = column(rows.front(), measure);
      double least = 1e300;
      double most = -1e300;
      for (std::size_t k = mine.size() - period; k < mine.size(); ++k) {
        least = std::min(least, std::stod(mine[k][at_rows]));
        most = std::max(most, std::stod(mine[k][at_rows]));
      }
      EXPECT_EQ(std::stod(outcome[column(head, std::string(measure) + "_min")]), least)
          << "run " << outcome[0] << " " << measure;
      EXPECT_EQ(std::stod(outcome[column(head, std::string(measure) + "_max")]), most)
          << "run " << outcome[0] << " " << measure;
    }
  }
}

}  // namespace
