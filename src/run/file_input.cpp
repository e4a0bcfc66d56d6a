#include "file_input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "setting_values.h"

namespace {

std::string KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return std::string(": ") + std::strerror(EISDIR);
  if (S_ISFIFO(mode)) return "is a named pipe, not a regular file";
  if (S_ISSOCK(mode)) return "is a socket, not a regular file";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "is a device, not a regular file";
  return "is not a regular file";
}

std::string Named(const std::string& path, mode_t mode) {
  const std::string kind = KindOf(mode);
  return Quoted(path) + (kind.starts_with(":") ? "" : " ") + kind;
}

// Opens `path` to read without waiting for a writer, and checks its kind.
// -1 with the reason in `error`; -1 with `missing` when there is no such file.
int OpenToRead(const std::string& path, TReadable readable, std::string& error, bool& missing) {
  missing = false;
  const int flags = readable == TReadable::RegularFile ? O_NONBLOCK : 0;
  // A stream is opened as it comes (a pipe from a shell has its writer);
  // a regular file is asked for without waiting on anything that is none.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | flags);
  if (fd < 0) {
    missing = errno == ENOENT;
    error = Quoted(path) + ": " + std::strerror(errno);
    return -1;
  }
  struct stat info;
  if (fstat(fd, &info) != 0) {
    error = Quoted(path) + ": " + std::strerror(errno);
    close(fd);
    return -1;
  }
  if (S_ISDIR(info.st_mode) || (readable == TReadable::RegularFile && !S_ISREG(info.st_mode))) {
    error = Named(path, info.st_mode);
    close(fd);
    return -1;
  }
  if (flags) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

}  // namespace

std::string UnreadableReason(const std::string& path, TReadable readable) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return Quoted(path) + ": " + std::strerror(errno);
  if (S_ISDIR(info.st_mode) || (readable == TReadable::RegularFile && !S_ISREG(info.st_mode)))
    return Named(path, info.st_mode);
  return {};
}

TLineReader::TLineReader(int fd, bool owned, std::size_t mostBytes)
    : Fd(fd), Owned(owned), Most(mostBytes), Buffer(1 << 16) {}

TLineReader::~TLineReader() {
  if (Owned && Fd >= 0) close(Fd);
}

std::unique_ptr<TLineReader> TLineReader::Open(const std::string& path, TReadable readable,
                                               std::size_t mostBytes, std::string& error) {
  if (path == "-")
    return std::unique_ptr<TLineReader>(new TLineReader(STDIN_FILENO, false, mostBytes));
  bool missing = false;
  const int fd = OpenToRead(path, readable, error, missing);
  if (fd < 0) return nullptr;
  return std::unique_ptr<TLineReader>(new TLineReader(fd, true, mostBytes));
}

bool TLineReader::Fill() {
  Begin = End = 0;
  if (AtEnd || Error) return false;
  for (;;) {
    const ssize_t n = read(Fd, Buffer.data(), Buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      Error = errno;
      return false;
    }
    if (n == 0) {
      AtEnd = true;
      return false;
    }
    End = static_cast<std::size_t>(n);
    return true;
  }
}

TLineReader::TNext TLineReader::Next(std::string_view& line) {
  Long.clear();
  for (;;) {
    const char* start = Buffer.data() + Begin;
    const auto* found = static_cast<const char*>(std::memchr(start, '\n', End - Begin));
    if (found) {
      const auto length = static_cast<std::size_t>(found - start);
      Begin += length + 1;
      Consumed += length + 1;
      Break = true;
      ++Lines;
      if (Long.empty()) {
        line = std::string_view(start, length);
      } else {
        Long.append(start, length);
        line = Long;
      }
      if (line.size() > Most) {
        line = line.substr(0, Most);
        return TNext::TooLong;
      }
      return TNext::Line;
    }
    // The line goes on past what is held: keep its start and read on.
    Long.append(start, End - Begin);
    Consumed += End - Begin;
    if (Long.size() > Most) {
      ++Lines;
      line = std::string_view(Long).substr(0, Most);
      return TNext::TooLong;
    }
    if (!Fill()) {
      if (Error) return TNext::Failed;
      if (Long.empty()) return TNext::End;
      Break = false;  // a last line without its break
      ++Lines;
      line = Long;
      return TNext::Line;
    }
  }
}

std::string TLineReader::Reason() const { return Error ? std::strerror(Error) : "it ends early"; }

TResult<std::string> ReadSmallFile(const std::string& path, std::size_t mostBytes) {
  using TText = TResult<std::string>;
  std::string error;
  bool missing = false;
  const int fd = OpenToRead(path, TReadable::RegularFile, error, missing);
  if (fd < 0) return TText::Refused(missing ? std::string() : error);
  std::string text;
  char chunk[1 << 14];
  for (;;) {
    const ssize_t n = read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int reason = errno;
      close(fd);
      return TText::Refused(Quoted(path) + ": " + std::strerror(reason));
    }
    if (n == 0) break;
    if (text.size() + static_cast<std::size_t>(n) > mostBytes) {
      close(fd);
      return TText::Refused(Quoted(path) + " holds more than " + std::to_string(mostBytes) +
                            " bytes");
    }
    text.append(chunk, static_cast<std::size_t>(n));
  }
  close(fd);
  return {std::move(text), {}};
}
