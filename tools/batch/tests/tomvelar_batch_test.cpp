// The program itself: exit status, messages and files.

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

class BatchProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = ::testing::TempDir() + "tomvelar-cli-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    Dir = pattern + "/";
  }
  void TearDown() override {
    for (const std::string& name : Files()) std::remove((Dir + name).c_str());
    std::remove((Dir + "err.txt").c_str());
    rmdir(Dir.c_str());
  }

  // Runs the program with standard error into a file; returns the exit status.
  int Run(const std::string& args) {
    const std::string command = std::string("'") + TOMVELAR_BATCH_EXE + "' " + args + " > '" + Dir +
                                "stdout.txt' 2> '" + Dir + "err.txt'";
    const int status = std::system(command.c_str());
    std::ifstream err(Dir + "err.txt");
    std::stringstream text;
    text << err.rdbuf();
    Stderr = text.str();
    std::remove((Dir + "err.txt").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // Every file left in the directory, hidden ones too.
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    if (DIR* d = opendir(Dir.c_str())) {
      while (const dirent* entry = readdir(d)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
      }
      closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  std::string Dir;
  std::string Stderr;
};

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
  EXPECT_NE(Stderr.find(GetParam().Named), std::string::npos) << Stderr;
  // Standard output stays empty and is the only file there.
  EXPECT_EQ(Files(), std::vector<std::string>{"stdout.txt"});
}

INSTANTIATE_TEST_SUITE_P(Cases, BadCallTest,
                         ::testing::Values(BadCall{"--markets abc", "--markets"},
                                           BadCall{"--cell-size 0", "--cell-size"},
                                           BadCall{"--scale 1.x", "--scale"},
                                           BadCall{"--ticks", "--ticks"},
                                           BadCall{"--shard 4/4", "--shard"},
                                           BadCall{"--frobnicate", "--frobnicate"},
                                           BadCall{"--seed 1,2 --frame '{dir}f.png'", "--frame"},
                                           BadCall{"--frame '{dir}no/such/dir/f.png'", "--frame"}));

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

TEST_F(BatchProgram, ANoteTellsWhenASettingIsTakenModulo65536) {
  EXPECT_EQ(Run("--ticks 0 --markets 65537"), 0);
  EXPECT_NE(Stderr.find("--markets"), std::string::npos) << Stderr;
  EXPECT_NE(Stderr.find("taken as 1"), std::string::npos) << Stderr;
}

}  // namespace
