#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

#include "checksum.h"
#include "result.h"

/// True for the name of standard output as an output file: "-".
inline bool IsStandardOutput(std::string_view path) { return path == "-"; }

/// A file that appears under its name only when it is complete: it is written
/// under a temporary name in the same directory and renamed at Commit, so a
/// reader never sees half a file, and a failed run leaves none behind. The
/// temporary name is the same for every write of a path (".NAME.part", within
/// the file system's limit on name length): a write left unfinished by a
/// killed program is found by the next one, which takes it over or starts it
/// anew, so leftovers never pile up. While a program writes it, the temporary
/// file is locked, and a second writer of the same path is refused.
///
/// A symbolic link is followed, and its target replaced by a file with its
/// permissions; a name the file could not take (too long, a loop of links, a
/// write-protected file) is refused at Create. "-" is standard output, a name
/// for a descriptor of this process (/dev/stdout, /dev/fd/3) is written
/// through that descriptor, and a path that is not a regular file (a device
/// such as /dev/null, a pipe) is written in place as a stream and never
/// replaced.
class TOutputFile {
 public:
  /// Starts the file from nothing; the reason when it cannot be created.
  /// A named pipe is opened when a reader has it open; with `stop`, it is
  /// asked now and then while none has, and the open is refused once it says
  /// so (without, the open waits for a reader, as a shell's > does).
  static TResult<std::unique_ptr<TOutputFile>> Create(const std::string& path,
                                                      const std::function<bool()>& stop = {});
  /// Takes over what an unfinished write of `path` left, keeping its first
  /// `keep` bytes and dropping the rest: none (and no reason) when there is
  /// no such file or it is shorter; the reason when it cannot be written.
  static TResult<std::unique_ptr<TOutputFile>> Resume(const std::string& path, std::uint64_t keep);
  /// Removes the temporary file unless Commit succeeded or it is kept.
  ~TOutputFile();
  TOutputFile(const TOutputFile&) = delete;
  TOutputFile& operator=(const TOutputFile&) = delete;

  std::ostream& Stream() { return Out; }
  /// The name the file was asked for under.
  const std::string& Path() const { return Name; }
  /// Bytes written so far, from the start of the file.
  std::uint64_t Size() const;
  /// The hash (TChecksum) of those bytes.
  std::uint64_t Checksum() const;
  /// The temporary name the file is written under (empty when in place).
  const std::string& TemporaryPath() const { return Temp; }
  /// True when the file is written under a temporary name and renamed.
  bool IsReplaced() const { return !Temp.empty(); }

  /// Makes Commit wait until the contents and the new name are on disk, so
  /// that a power cut afterwards finds the whole file or the old one.
  void CommitDurably() { Durable = true; }
  /// Leaves the temporary file in place when the program fails or is
  /// interrupted before Commit, for a later call to take over; commits durably.
  void KeepUnfinished();
  /// Writes out what is buffered; the file and the reason when that fails.
  TOutcome Flush();
  /// Writes out what is buffered and waits until it is on disk; the file and
  /// the reason when that fails.
  TOutcome Sync();
  /// Closes the file and gives it its name; the file and the reason when
  /// writing or renaming failed.
  TOutcome Commit();
  /// The first failed write, naming the file and the reason; empty when none.
  std::string Failure() const;

 private:
  class TBuffer;
  TOutputFile(std::string name, std::string target, std::string temp, int fd, bool owned,
              std::uint64_t start, TChecksum hash);
  TOutcome Drain();

  std::string Name;    // as given, for messages
  std::string Target;  // where the file goes, links followed
  std::string Temp;    // empty when written in place
  int Fd = -1;
  bool Owned = true;  // false for standard output
  std::unique_ptr<TBuffer> Buffer;
  std::ostream Out;
  int Slot = -1;  // in the list of files to remove on a signal
  bool Keep = false;
  bool Durable = false;
  bool Committed = false;
};

/// A name beside the file `path` reaches (links followed): `prefix`, the
/// file's name and `suffix`, in the same directory. When that is longer than
/// the file system allows, the file's name is cut and a hash of the whole name
/// keeps it apart from others.
std::string NameBeside(const std::string& path, std::string_view prefix, std::string_view suffix);

/// The temporary name a file written to `path` takes until it is complete
/// (links followed), where an unfinished write of it is found.
std::string TemporaryPathOf(const std::string& path);

/// True when the two paths reach the same file: the same device and inode for
/// files that exist (links followed, "-" as standard output), otherwise the
/// same absolute path.
bool SameFile(const std::string& a, const std::string& b);

/// Waits until everything written to the file system that holds `path` is on
/// disk: files renamed into place there keep their contents after a power cut.
TOutcome SyncFileSystemOf(const std::string& path);

/// Puts standard input, output and error on /dev/null where they are closed
/// (a daemon or a scheduler may start a program so), so that no file the
/// program opens takes their place: rows meant for standard output would
/// land in it. Call first thing in main. Writing standard output when it was
/// closed is then refused by Create.
void OpenStandardDescriptors();

/// True when standard output was closed when the program started.
bool StandardOutputWasClosed();

/// True when `path` ("-", /dev/stdout, /dev/fd/N) names a standard
/// descriptor that was closed when the program started: writing it is a
/// failure, since what is written there goes nowhere.
bool NamesClosedDescriptor(const std::string& path);

/// For tests: `hook` is called once, the next time a temporary file has been
/// opened and is not locked yet, where another writer may finish or remove
/// it meanwhile.
void SetBeforeLockHookForTests(std::function<void()> hook);

/// Removes the temporary files of unfinished outputs that are not kept when
/// the program is interrupted or terminated (SIGINT, SIGTERM, SIGHUP, SIGPIPE),
/// then ends as the signal would. A signal ignored from the start (as nohup
/// ignores SIGHUP) stays ignored.
void RemoveTemporaryFilesOnSignals();
