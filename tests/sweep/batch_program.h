#pragma once

// A test that runs tomvelar-batch itself, in a directory of its own.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

/// Runs the program in a fresh directory, removed after the test.
class BatchProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = ::testing::TempDir() + "tomvelar-cli-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    Dir = pattern + "/";
  }
  void TearDown() override { std::filesystem::remove_all(Dir); }

  // Runs the program in the test's directory with standard error into a
  // file; returns the exit status.
  int Run(const std::string& args) {
    const std::string command = "cd '" + Dir + "' && '" + TOMVELAR_BATCH_EXE + "' " + args +
                                " > '" + Dir + "stdout.txt' 2> '" + Dir + "err.txt'";
    const int status = std::system(command.c_str());
    std::ifstream err(Dir + "err.txt");
    std::stringstream text;
    text << err.rdbuf();
    Stderr = text.str();
    std::remove((Dir + "err.txt").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // Every file left in a directory (the test's own by default), hidden ones too.
  std::vector<std::string> Files(const std::string& dir = "") const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.empty() ? Dir : dir))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  static std::string Read(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
  }

  std::string Dir;
  std::string Stderr;
};
