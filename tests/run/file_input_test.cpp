#include "file_input.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

namespace {

// A named pipe of its own, gone with the test.
class NamedPipe : public ::testing::Test {
 protected:
  void SetUp() override {
    Path = (std::filesystem::temp_directory_path() /
            ("tomvelar_pipe_" + std::to_string(getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name()))
               .string();
    ASSERT_EQ(mkfifo(Path.c_str(), 0600), 0) << std::strerror(errno);
  }
  void TearDown() override { std::filesystem::remove(Path); }
  std::string Path;
};

// With no writer, the read waits and asks; told to stop, it gives up.
TEST_F(NamedPipe, WithoutAWriterTheReadAsksUntilToldToStop) {
  int asked = 0;
  auto opened =
      TLineReader::Open(Path, TReadable::FileOrStream, 100, [&asked] { return ++asked == 3; });
  ASSERT_TRUE(opened) << opened.Message;
  std::string_view line;
  EXPECT_EQ((*opened.Value)->Next(line), TLineReader::TNext::Failed);
  EXPECT_EQ((*opened.Value)->Reason(), std::strerror(EINTR));
  EXPECT_EQ(asked, 3);
}

// A writer that comes while the reader waits is read to its end.
TEST_F(NamedPipe, AWriterThatComesLaterIsReadToItsEnd) {
  auto opened = TLineReader::Open(Path, TReadable::FileOrStream, 100, [] { return false; });
  ASSERT_TRUE(opened) << opened.Message;
  std::thread writer([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    const int fd = open(Path.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const std::string text = "first\nsecond";
    EXPECT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    close(fd);
  });
  std::string_view line;
  ASSERT_EQ((*opened.Value)->Next(line), TLineReader::TNext::Line);
  EXPECT_EQ(line, "first");
  ASSERT_EQ((*opened.Value)->Next(line), TLineReader::TNext::Line);
  EXPECT_EQ(line, "second");
  EXPECT_EQ((*opened.Value)->Next(line), TLineReader::TNext::End);
  writer.join();
}

}  // namespace
