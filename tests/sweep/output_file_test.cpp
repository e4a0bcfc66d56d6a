/*
 * Exercises an output file's life in a real directory: it is created under a temporary name,
 * written through its stream, and then either committed to its final name or dropped, leaving its
 * rows behind if it was told to keep them. Resuming takes such rows over up to a given size. The
 * tests also cover a lock that keeps a second writer out, names that cannot be written, and
 * targets such as descriptors that are written in place. Most checks compare the directory's
 * listing and the file's content after each step.
 */
#include "output_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "setting_values.h"

namespace {

// Gives each test an empty directory of its own, so a listing shows exactly what the test left
// there. Dir ends in a slash, and tests append a bare name to it.
class OutputFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X's in place, so the pattern must be a string that can be written
    // to, and afterwards it holds the directory's real name.
    std::string pattern = ::testing::TempDir() + "tomvelar-out-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    Dir = pattern + "/";
  }
  void TearDown() override { std::filesystem::remove_all(Dir); }

  // A file that cannot be opened reads as an empty string, so a missing file and an empty one look
  // the same here; Files() tells them apart.
  static std::string Read(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
  }
  // Directory order is unspecified, so the names are sorted before they are compared. Names with a
  // leading dot are listed too, which is how a leftover temporary file shows.
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(Dir))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  std::string Dir;
};

// The file a test needs made, or nothing (failing the test) with the reason.
std::unique_ptr<TOutputFile> Made(TResult<std::unique_ptr<TOutputFile>> made) {
  EXPECT_TRUE(made) << made.Message;
  return made ? std::move(*made.Value) : nullptr;
}

TEST_F(OutputFile, AnUnfinishedFileIsTakenOverUpToWhatWasKept) {
  const std::string path = Dir + "rows.csv";
  {
    const auto file = Made(TOutputFile::Create(path));
    ASSERT_TRUE(file);
    // Without this call the drop at the end of the block would not have to leave the rows for
    // Resume below.
    file->KeepUnfinished();
    file->Stream() << "header\nrun 0\nrun 1 half";
    const TOutcome synced = file->Sync();
    ASSERT_TRUE(synced) << synced.Message;
  }  // dropped unfinished, as by a failed or killed program
  EXPECT_EQ(Files(), std::vector<std::string>{".rows.csv.part"});

  // Taking over more than is there, or a file that has none, gives none, and
  // no reason.
  for (const auto& [name, keep] : {std::pair{path, 1000}, std::pair{Dir + "other.csv", 0}}) {
    // The part holds 23 bytes, so 1000 is too many. The result has three forms: a file, a success
    // holding a null pointer when there is nothing to take over, and a failure with a message.
    const auto none = TOutputFile::Resume(name, static_cast<std::uint64_t>(keep));
    ASSERT_TRUE(none) << none.Message;
    EXPECT_EQ(*none.Value, nullptr) << name;
  }

  const auto file = Made(TOutputFile::Resume(path, 13));  // "header\nrun 0\n"
  ASSERT_TRUE(file);
  // The 13 bytes are 7 for the header line and 6 for run 0. The half-written "run 1 half" after
  // them must be cut off, or the new row would be joined to it.
  EXPECT_EQ(file->Size(), 13u);
  file->Stream() << "run 1\n";
  const TOutcome committed = file->Commit();
  ASSERT_TRUE(committed) << committed.Message;
  EXPECT_EQ(Read(path), "header\nrun 0\nrun 1\n");
  EXPECT_EQ(Files(), std::vector<std::string>{"rows.csv"});
}

TEST_F(OutputFile, AFileBeingWrittenIsNotWrittenBySomeoneElse) {
  // This writer stays open through the loop, since it is its lock that turns the others away. The
  // "./" spelling shows that the same file is recognised under another path.
  const auto first = Made(TOutputFile::Create(Dir + "a.csv"));
  ASSERT_TRUE(first);
  for (const auto& second :
       {TOutputFile::Create(Dir + "./a.csv"), TOutputFile::Resume(Dir + "a.csv", 0)}) {
    EXPECT_FALSE(second);
    EXPECT_NE(second.Message.find("another program is writing"), std::string::npos)
        << second.Message;
  }
}

// A second writer that opened the temporary file just before its first writer
// finished (renamed it) or gave up (removed it) must not write what it opened:
// that is the finished file, or a file under no name.
TEST_F(OutputFile, AFileFinishedOrRemovedBeforeTheLockIsNotWrittenAgain) {
  const std::string path = Dir + "rows.csv";
  for (const bool finishes : {true, false}) {
    // The first round leaves rows.csv behind; without removing it the second round would not start
    // from an empty directory.
    std::filesystem::remove(path);
    auto first = Made(TOutputFile::Create(path));
    ASSERT_TRUE(first);
    first->Stream() << "the first's rows\n";
    // The hook runs inside the second Create, after the temporary file is opened and before it is
    // locked. It must run once for each setting: after the reset, first is null and a second call
    // would commit through it.
    SetBeforeLockHookForTests([&] {
      if (finishes) {
        EXPECT_TRUE(first->Commit());
      }
      first.reset();  // closed: its lock is free
    });
    const auto second = Made(TOutputFile::Create(path));
    ASSERT_TRUE(second) << finishes;
    if (finishes) {
      EXPECT_EQ(Read(path), "the first's rows\n");
      // The second writer has made a new temporary file beside the finished one, instead of
      // writing into the file it had opened, which by now bears the final name.
      EXPECT_EQ(Files(), (std::vector<std::string>{".rows.csv.part", "rows.csv"}));
    }
    second->Stream() << "the second's rows\n";
    ASSERT_TRUE(second->Commit());
    EXPECT_EQ(Read(path), "the second's rows\n");
    EXPECT_EQ(Files(), std::vector<std::string>{"rows.csv"});
  }

  // Taking over what the first writer finished meanwhile finds nothing to take.
  auto first = Made(TOutputFile::Create(path));
  ASSERT_TRUE(first);
  first->KeepUnfinished();
  first->Stream() << "finished\n";
  ASSERT_TRUE(first->Sync());
  SetBeforeLockHookForTests([&] {
    EXPECT_TRUE(first->Commit());
    first.reset();
  });
  // A keep of 0 would fit a part of any size, so the null result comes from the part being gone,
  // not from its being too short.
  const auto none = TOutputFile::Resume(path, 0);
  ASSERT_TRUE(none) << none.Message;
  EXPECT_EQ(*none.Value, nullptr);
  EXPECT_EQ(Read(path), "finished\n");
}

TEST_F(OutputFile, NamesBesideAFileFitTheFileSystemsLimit) {
  const std::string longA = std::string(251, 'a') + ".csv";  // 255 bytes, the most there is
  const std::string longB = std::string(250, 'a') + "b.csv";
  // A name of two-byte characters, cut where one would be split.
  std::string wide;
  // 127 characters of two bytes make 254 bytes, within the limit alone, but 260 with either prefix
  // and suffix, so both names have to be cut.
  for (int i = 0; i < 127; ++i) wide += "\xc3\xa9";
  for (const std::string& name : {longA, longB, wide}) {
    for (const auto& [prefix, suffix] : {std::pair{".", ".part"}, std::pair{"", ".sweep"}}) {
      const std::string beside = NameBeside(Dir + name, prefix, suffix);
      const std::string base = beside.substr(Dir.size());
      EXPECT_LE(base.size(), 255u);
      EXPECT_TRUE(base.starts_with(prefix) && base.ends_with(suffix)) << base;
      if (name == wide) {
        // The "~" stands where the name was cut. An even number of bytes between the prefix and it
        // means that no two-byte character was split.
        EXPECT_EQ((base.find('~') - std::strlen(prefix)) % 2, 0u) << base;
      }
    }
  }
  // The two names first differ at their 251st byte, while at most 249 bytes of a name fit beside
  // "." and ".part". Cutting the end alone would give both the same temporary file, so what
  // replaces it must tell them apart.
  EXPECT_NE(NameBeside(Dir + longA, ".", ".part"), NameBeside(Dir + longB, ".", ".part"));
  EXPECT_EQ(NameBeside(Dir + "a.csv", ".", ".part"), Dir + ".a.csv.part");

  const auto file = Made(TOutputFile::Create(Dir + longA));
  ASSERT_TRUE(file);
  file->Stream() << "x";
  EXPECT_TRUE(file->Commit());
  EXPECT_EQ(Files(), std::vector<std::string>{longA});
}

TEST_F(OutputFile, AFailedWriteNamesTheFileAndTheReason) {
  const auto file = Made(TOutputFile::Create("/dev/full"));
  ASSERT_TRUE(file);
  // On Linux /dev/full opens like a normal device and fails each write for want of space.
  // Overfilling the buffer makes the error show before the commit, which must then repeat the
  // first reason.
  file->Stream() << std::string(1 << 17, 'x');  // more than is buffered
  EXPECT_EQ(file->Failure(), "writing \"/dev/full\": No space left on device");
  const TOutcome committed = file->Commit();
  EXPECT_FALSE(committed);
  EXPECT_EQ(committed.Why, TWhy::Failed);
  EXPECT_EQ(committed.Message, "writing \"/dev/full\": No space left on device");
}

TEST_F(OutputFile, ANameThatCannotTakeTheFileIsRefusedBeforeWriting) {
  ASSERT_EQ(symlink("loop-b", (Dir + "loop-a").c_str()), 0);
  ASSERT_EQ(symlink("loop-a", (Dir + "loop-b").c_str()), 0);
  std::ofstream(Dir + "kept.csv") << "kept";
  // Renaming over a file needs rights to its directory, not to the file, so a read-only target is
  // refused only if Create checks the target itself.
  ASSERT_EQ(chmod((Dir + "kept.csv").c_str(), 0444), 0);
  struct Case {
    std::string Name;
    const char* Reason;
  };
  std::vector<Case> cases = {{"loop-a", "Too many levels of symbolic links"},
                             {std::string(252, 'n') + ".csv", "File name too long"}};
  if (geteuid() != 0) cases.push_back({"kept.csv", "Permission denied"});  // root may write
  for (const Case& c : cases) {
    const auto refused = TOutputFile::Create(Dir + c.Name);
    EXPECT_FALSE(refused) << c.Name;
    EXPECT_EQ(refused.Message, "cannot write " + Quoted(Dir + c.Name) + ": " + c.Reason);
  }
  EXPECT_EQ(Files(), (std::vector<std::string>{"kept.csv", "loop-a", "loop-b"}));
  EXPECT_EQ(Read(Dir + "kept.csv"), "kept");
}

TEST_F(OutputFile, AReplacedFileKeepsItsPermissions) {
  const std::string path = Dir + "private.csv";
  std::ofstream(path) << "old";
  ASSERT_EQ(chmod(path.c_str(), 0600), 0);
  const auto file = Made(TOutputFile::Create(path));
  ASSERT_TRUE(file);
  file->Stream() << "new";
  EXPECT_TRUE(file->Commit());
  struct stat info;
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  // The mask keeps the permission bits and drops the file type. The old file is replaced by a new
  // one, whose mode has to be taken from it.
  EXPECT_EQ(info.st_mode & 07777, 0600u);
  EXPECT_EQ(Read(path), "new");
}

// A name for a descriptor of this process is that descriptor: what it holds
// stays (a `>>` redirection), and a socket is written too.
TEST_F(OutputFile, ADescriptorOfThisProcessIsWrittenAsItIs) {
  const std::string log = Dir + "log.txt";
  std::ofstream(log) << "kept\n";
  // On Linux, opening a regular file's /dev/fd name gives a new description with its own offset
  // and without O_APPEND, so rows would land on top of "kept". The descriptor itself has to be
  // used.
  const int appending = open(log.c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(appending, 0);
  int sockets[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sockets), 0);
  const std::string fd = std::to_string(appending);
  const std::string socket = std::to_string(sockets[0]);
  for (const std::string& path : {"/dev/fd/" + fd, "/proc/self/fd/" + fd, "/dev/fd/" + socket}) {
    const auto file = Made(TOutputFile::Create(path));
    ASSERT_TRUE(file) << path;
    EXPECT_FALSE(file->IsReplaced());
    file->Stream() << "row\n";
    const TOutcome committed = file->Commit();
    EXPECT_TRUE(committed) << path << ": " << committed.Message;
  }
  // Two of the three names reach the log, hence two rows; the third row went to the socket.
  EXPECT_EQ(Read(log), "kept\nrow\nrow\n");
  // Zeroed and longer than the 4 bytes expected, so the text read is terminated for the string
  // comparison.
  char got[8] = {};
  EXPECT_EQ(read(sockets[1], got, sizeof got), 4);
  EXPECT_STREQ(got, "row\n");
  close(appending);
  close(sockets[0]);
  close(sockets[1]);
}

TEST_F(OutputFile, SameFileComparesTheFilesThePathsReach) {
  std::ofstream(Dir + "a.csv") << "a";
  ASSERT_EQ(link((Dir + "a.csv").c_str(), (Dir + "hard.csv").c_str()), 0);
  ASSERT_EQ(symlink("a.csv", (Dir + "soft.csv").c_str()), 0);
  ASSERT_EQ(mkdir((Dir + "sub").c_str(), 0700), 0);
  struct Case {
    std::string A;
    std::string B;
    bool Same;
  };
  // Paths that exist are the same when they reach one file, through a link or not. For a file not
  // made yet the directory and the last name decide, and sub must exist for "sub/.." to lead back.
  const Case cases[] = {
      {Dir + "a.csv", Dir + "./a.csv", true},
      {Dir + "a.csv", Dir + "hard.csv", true},
      {Dir + "a.csv", Dir + "soft.csv", true},
      {Dir + "new.csv", Dir + "sub/../new.csv", true},  // neither exists yet
      {Dir + "a.csv", Dir + "new.csv", false},
      {Dir + "new.csv", Dir + "sub/new.csv", false},
      {"-", "/dev/stdout", true},
      {"-", Dir + "a.csv", false},
  };
  for (const Case& c : cases) EXPECT_EQ(SameFile(c.A, c.B), c.Same) << c.A << " and " << c.B;
}

}  // namespace
