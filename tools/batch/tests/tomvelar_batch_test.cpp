// The program itself: exit status, messages and files.

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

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

TEST_F(BatchProgram, ANoteTellsWhenASettingIsTakenModulo65536) {
  EXPECT_EQ(Run("--ticks 0 --markets 65537"), 0);
  EXPECT_NE(Stderr.find("--markets"), std::string::npos) << Stderr;
  EXPECT_NE(Stderr.find("taken as 1"), std::string::npos) << Stderr;
}

}  // namespace
