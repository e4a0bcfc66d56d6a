#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "result.h"

// Reading what a user hands the program (run files, sweep records, the parts
// of a sweep) without trusting it: a read never waits for a writer that may
// never come where a regular file is expected, takes time in proportion to
// the input, and holds no more than one bounded line (or a bounded file) in
// memory. Failures are reasons, never exceptions.

/// Asked now and then while a read waits for a writer: true gives the read up
/// (it fails, its reason EINTR's). Without one, a read waits as long as it takes.
using TStopAsked = std::function<bool()>;

/// What may be read from a path.
enum class TReadable {
  /// A regular file only: refused by kind, without waiting, when the path
  /// names a pipe, a device or a socket (a file read twice, or one that a
  /// program may sit waiting on).
  RegularFile,
  /// A regular file or a stream (a pipe, /dev/stdin): read once, to its end.
  FileOrStream,
};

/// Refuses a `path` that cannot be opened to read as `readable` allows, in
/// words that name the file ("names a directory", "is a named pipe, not a
/// regular file").
TOutcome CheckReadable(const std::string& path, TReadable readable);

/// Reads a file a line at a time, each line at most `mostBytes` long, through
/// a buffer of its own.
class TLineReader {
 public:
  /// Opens `path` ("-" for standard input); the reason naming the file when
  /// it cannot be read. With `stop`, a pipe or a device is opened without
  /// waiting for a writer and waited on in slices of kStopIntervalMs, `stop`
  /// asked after each slice and before each refill; without it, they are
  /// opened and read as they come.
  static TResult<std::unique_ptr<TLineReader>> Open(const std::string& path, TReadable readable,
                                                    std::size_t mostBytes,
                                                    const TStopAsked& stop = {});
  /// How long a wait lasts before `stop` is asked again.
  static constexpr int kStopIntervalMs = 50;
  ~TLineReader();
  TLineReader(const TLineReader&) = delete;
  TLineReader& operator=(const TLineReader&) = delete;

  enum class TNext {
    Line,     ///< `line` holds the next line, without its line break
    End,      ///< no more lines
    TooLong,  ///< the next line is longer than mostBytes: `line` holds its start
    Failed,   ///< reading failed: Reason() says why
  };
  /// The next line; `line` stays valid until the next call.
  TNext Next(std::string_view& line);
  /// True when the line Next gave last ended with a line break (false for a
  /// last line cut short).
  bool HadBreak() const { return Break; }
  /// The number of the line Next gave last, from 1.
  std::uint64_t LineNumber() const { return Lines; }
  /// Bytes read so far, line breaks included.
  std::uint64_t Bytes() const { return Consumed; }
  /// Why reading failed.
  std::string Reason() const;

 private:
  TLineReader(int fd, bool owned, std::size_t mostBytes, TStopAsked stop, bool waits);
  bool Fill();
  /// Waits until the descriptor can be read, asking Stop; false when told to stop.
  bool Wait();

  int Fd;
  bool Owned;
  std::size_t Most;
  TStopAsked Stop;
  bool Waits;  // a pipe or a device, waited on before each read
  std::vector<char> Buffer;
  std::size_t Begin = 0;
  std::size_t End = 0;
  bool AtEnd = false;
  int Error = 0;
  bool Break = false;
  std::uint64_t Lines = 0;
  std::uint64_t Consumed = 0;
  std::string Long;  // a line that spans refills
};

/// Reads a regular file whole, if it holds at most `mostBytes`; otherwise the
/// reason, naming the file. Nothing (and no reason) when there is no such
/// file.
TResult<std::optional<std::string>> ReadSmallFile(const std::string& path, std::size_t mostBytes);
