#include "file_input.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "setting_values.h"

namespace {

// The leading colon for a directory tells Named to put no space before it, so the system's own
// words follow the name as they do in other errors.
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

// Opens `path` to read, and checks its kind: the descriptor, -1 when there
// is no such file, or the reason it cannot be read. A regular file, and with
// `noWait` anything, is opened without waiting for a writer; with `noWait`, a
// file that is not regular stays so (its reads never wait: see Wait).
TResult<int> OpenToRead(const std::string& path, TReadable readable, bool noWait = false) {
  const auto failed = [&path](int error) {
    return TResult<int>::Failed(Quoted(path) + ": " + std::strerror(error));
  };
  const int flags = readable == TReadable::RegularFile || noWait ? O_NONBLOCK : 0;
  // A stream is opened as it comes (a pipe from a shell has its writer);
  // a regular file is asked for without waiting on anything that is none.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | flags);
  if (fd < 0) return errno == ENOENT ? TResult<int>{-1, {}} : failed(errno);
  struct stat info;
  if (fstat(fd, &info) != 0) {
    const int error = errno;
    close(fd);
    return failed(error);
  }
  if (S_ISDIR(info.st_mode) || (readable == TReadable::RegularFile && !S_ISREG(info.st_mode))) {
    close(fd);
    return TResult<int>::Refused(Named(path, info.st_mode));
  }
  if (flags && !(noWait && !S_ISREG(info.st_mode)))
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return {fd, {}};
}

}  // namespace

TOutcome CheckReadable(const std::string& path, TReadable readable) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0)
    return TOutcome::Failed(Quoted(path) + ": " + std::strerror(errno));
  if (S_ISDIR(info.st_mode) || (readable == TReadable::RegularFile && !S_ISREG(info.st_mode)))
    return TOutcome::Refused(Named(path, info.st_mode));
  return Done();
}

// True when `fd` is a pipe, a device or a socket, which may keep a reader waiting.
bool MayWait(int fd) {
  struct stat info;
  return fstat(fd, &info) == 0 && !S_ISREG(info.st_mode);
}

TLineReader::TLineReader(int fd, bool owned, std::size_t mostBytes, TStopAsked stop, bool waits)
    : Fd(fd),
      Owned(owned),
      Most(mostBytes),
      Stop(std::move(stop)),
      Waits(waits && Stop),
      Buffer(1 << 16) {}

TLineReader::~TLineReader() {
  // Standard input is not owned, so it stays open after the reader is gone.
  if (Owned && Fd >= 0) close(Fd);
}

TResult<std::unique_ptr<TLineReader>> TLineReader::Open(const std::string& path, TReadable readable,
                                                        std::size_t mostBytes,
                                                        const TStopAsked& stop) {
  using TOpened = TResult<std::unique_ptr<TLineReader>>;
  if (path == "-")
    return {std::unique_ptr<TLineReader>(
                new TLineReader(STDIN_FILENO, false, mostBytes, stop, MayWait(STDIN_FILENO))),
            {}};
  const TResult<int> fd = OpenToRead(path, readable, static_cast<bool>(stop));
  if (!fd) return {std::nullopt, fd.Message, fd.Why};
  if (*fd.Value < 0) return TOpened::Failed(Quoted(path) + ": " + std::strerror(ENOENT));
  return {std::unique_ptr<TLineReader>(
              new TLineReader(*fd.Value, true, mostBytes, stop, MayWait(*fd.Value))),
          {}};
}

bool TLineReader::Wait() {
  // A pipe opened before it has a writer reads as ended until one comes:
  // poll tells data, or a writer gone, and waits for a writer meanwhile.
  pollfd watched{Fd, POLLIN, 0};
  for (;;) {
    const int ready = poll(&watched, 1, kStopIntervalMs);
    if (ready > 0) return true;
    if (ready < 0 && errno != EINTR) return true;  // the read says why
    if (Stop()) return false;
  }
}

bool TLineReader::Fill() {
  Begin = End = 0;
  if (AtEnd || Error) return false;
  for (;;) {
    if (Stop && (Stop() || (Waits && !Wait()))) {
      Error = EINTR;
      return false;
    }
    const ssize_t n = read(Fd, Buffer.data(), Buffer.size());
    if (n < 0 && (errno == EINTR || (Waits && (errno == EAGAIN || errno == EWOULDBLOCK)))) continue;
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
      // With "ab\ncd" held, length is 2 and both Begin and Consumed grow by 3. The next call
      // starts at "cd", finds no break and moves it into Long.
      const auto length = static_cast<std::size_t>(found - start);
      Begin += length + 1;
      Consumed += length + 1;
      Break = true;
      ++Lines;
      if (Long.empty()) {
        // A line that lies whole in Buffer is handed out without a copy, which is why the next
        // call may invalidate it.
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
    // Checked after each append, so Long never exceeds Most by more than one buffer's worth.
    if (Long.size() > Most) {
      ++Lines;
      line = std::string_view(Long).substr(0, Most);
      return TNext::TooLong;
    }
    if (!Fill()) {
      if (Error) return TNext::Failed;
      // Nothing was kept from before the end, so the input was empty or its last line had its
      // break.
      if (Long.empty()) return TNext::End;
      Break = false;  // a last line without its break
      ++Lines;
      line = Long;
      return TNext::Line;
    }
  }
}

std::string TLineReader::Reason() const { return Error ? std::strerror(Error) : "it ends early"; }

TResult<std::optional<std::string>> ReadSmallFile(const std::string& path, std::size_t mostBytes) {
  using TText = TResult<std::optional<std::string>>;
  const TResult<int> opened = OpenToRead(path, TReadable::RegularFile);
  if (!opened) return {std::nullopt, opened.Message, opened.Why};
  if (*opened.Value < 0) return {std::optional<std::string>(), {}};  // no such file
  const int fd = *opened.Value;
  std::string text;
  char chunk[1 << 14];
  for (;;) {
    const ssize_t n = read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int reason = errno;
      close(fd);
      return TText::Failed(Quoted(path) + ": " + std::strerror(reason));
    }
    if (n == 0) break;
    // Checked before appending: a file of exactly mostBytes passes, and one byte more is refused.
    if (text.size() + static_cast<std::size_t>(n) > mostBytes) {
      close(fd);
      return TText::Refused(Quoted(path) + " holds more than " + std::to_string(mostBytes) +
                            " bytes");
    }
    text.append(chunk, static_cast<std::size_t>(n));
  }
  close(fd);
  return {std::optional<std::string>(std::move(text)), {}};
}
