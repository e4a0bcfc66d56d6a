#include "output_file.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <streambuf>
#include <utility>
#include <vector>

#include "checksum.h"
#include "setting_values.h"

namespace {

// Temporary names the signal handler removes. The handler may only touch
// fixed storage: a slot is claimed (1), filled, then published (2).
struct TPendingSlot {
  std::atomic<int> State{0};
  char Path[PATH_MAX] = {};
};
std::array<TPendingSlot, 64> gPending;

// Called once, between opening a temporary file and locking it (tests only).
std::function<void()> gBeforeLock;

// Standard descriptors found closed at start (and put on /dev/null).
std::array<bool, 3> gClosedAtStart{};

int ClaimSlot(const std::string& path) {
  if (path.size() >= PATH_MAX) return -1;
  for (std::size_t i = 0; i < gPending.size(); ++i) {
    int expected = 0;
    if (gPending[i].State.compare_exchange_strong(expected, 1)) {
      std::memcpy(gPending[i].Path, path.c_str(), path.size() + 1);
      gPending[i].State.store(2);
      return static_cast<int>(i);
    }
  }
  return -1;  // more files at once than slots: those are not cleaned on a signal
}

void ReleaseSlot(int slot) {
  if (slot >= 0) gPending[static_cast<std::size_t>(slot)].State.store(0);
}

extern "C" void RemovePendingAndRaise(int signal) {
  for (TPendingSlot& slot : gPending)
    if (slot.State.load() == 2) unlink(slot.Path);
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

std::string Reason(int error) { return std::strerror(error); }

constexpr const char* kClosedOutput = "it was closed when the program started";

std::string WriteError(const std::string& name, int error) {
  return "writing " + Quoted(name) + ": " + Reason(error);
}

// Where writing `path` really goes: a symbolic link is followed to its target
// (which may not exist yet), so that renaming the finished file replaces the
// target and leaves the link alone.
std::filesystem::path ResolveLinks(const std::filesystem::path& path) {
  std::filesystem::path target = path;
  for (int hops = 0; hops < 40; ++hops) {
    if (target.string().starts_with("/proc/")) return target;  // see ReachesProcess
    std::error_code ec;
    if (!std::filesystem::is_symlink(std::filesystem::symlink_status(target, ec))) return target;
    const std::filesystem::path next = std::filesystem::read_symlink(target, ec);
    if (ec) return target;
    target = next.is_absolute() ? next : target.parent_path() / next;
  }
  return target;  // a loop of links: Create refuses it
}

// The descriptor of this process that `path` names (/dev/stdout, /dev/fd/3,
// /proc/self/fd/1), if any: opening such a name anew would start the file
// over (a `>>` redirection lost) or fail (a socket), so it is written through
// the descriptor itself, as "-" is.
std::optional<int> OwnDescriptor(const std::string& path) {
  const std::string own = "/proc/" + std::to_string(getpid()) + "/fd";
  std::error_code ec;
  std::filesystem::path at = std::filesystem::absolute(path, ec);
  if (ec) return std::nullopt;
  for (int hops = 0; hops < 40; ++hops) {
    if (std::filesystem::canonical(at.parent_path(), ec) == own && !ec) {
      const std::string name = at.filename().string();
      int fd = -1;
      const auto [end, failed] = std::from_chars(name.data(), name.data() + name.size(), fd);
      if (failed != std::errc() || end != name.data() + name.size()) return std::nullopt;
      return fd;
    }
    if (!std::filesystem::is_symlink(std::filesystem::symlink_status(at, ec))) return std::nullopt;
    const std::filesystem::path next = std::filesystem::read_symlink(at, ec);
    if (ec) return std::nullopt;
    at = next.is_absolute() ? next : at.parent_path() / next;
  }
  return std::nullopt;
}

// True for a path that names a file of this process (/dev/stdout, /dev/fd/3):
// its links lead into /proc, where they stand for open files, not for paths.
bool ReachesProcess(const std::string& path) {
  std::error_code ec;
  const auto dir = std::filesystem::canonical(std::filesystem::absolute(path).parent_path(), ec);
  return ResolveLinks(path).string().starts_with("/proc/") ||
         (!ec && dir.string().starts_with("/proc/"));
}

std::pair<std::string, std::string> DirAndBase(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return {"", path};
  return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

std::size_t NameMax(const std::string& dir) {
  const long max = pathconf(dir.empty() ? "." : dir.c_str(), _PC_NAME_MAX);
  return max > 0 ? static_cast<std::size_t>(max) : 255;
}

std::uint64_t NameHash(std::string_view text) {
  std::uint64_t hash = 14695981039346656037ull;  // FNV-1a: the same in every build
  for (char c : text) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  return hash;
}

std::string TempNameOf(const std::string& target) { return NameBeside(target, ".", ".part"); }

}  // namespace

/// Writes straight to a file descriptor through a buffer of its own, and keeps
/// the reason of the first failed write (which a std::ofstream forgets).
class TOutputFile::TBuffer : public std::streambuf {
 public:
  TBuffer(int fd, std::uint64_t start, TChecksum hash)
      : Fd(fd), Written(start), Hash(std::move(hash)), Space(1 << 16) {
    setp(Space.data(), Space.data() + Space.size());
  }
  /// Writes what is held; false once a write failed.
  bool Drain() {
    const bool ok = WriteAll(pbase(), static_cast<std::size_t>(pptr() - pbase()));
    setp(Space.data(), Space.data() + Space.size());
    return ok;
  }
  std::uint64_t Size() const { return Written + static_cast<std::uint64_t>(pptr() - pbase()); }
  /// The hash of every byte given so far, those still held included.
  std::uint64_t Checksum() const {
    return Hash.ValueWith(std::string_view(pbase(), static_cast<std::size_t>(pptr() - pbase())));
  }
  int Errno() const { return Error; }

 protected:
  int_type overflow(int_type c) override {
    if (!Drain()) return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(c);
      pbump(1);
    }
    return traits_type::not_eof(c);
  }
  std::streamsize xsputn(const char* data, std::streamsize count) override {
    const auto size = static_cast<std::size_t>(count);
    if (size <= static_cast<std::size_t>(epptr() - pptr())) {
      std::memcpy(pptr(), data, size);
      pbump(static_cast<int>(size));
      return count;
    }
    return Drain() && WriteAll(data, size) ? count : 0;
  }
  int sync() override { return Drain() ? 0 : -1; }

 private:
  bool WriteAll(const char* data, std::size_t size) {
    if (Error) return false;
    Hash.Add(std::string_view(data, size));
    while (size > 0) {
      const ssize_t n = write(Fd, data, size);
      if (n < 0) {
        if (errno == EINTR) continue;
        Error = errno;
        return false;
      }
      data += n;
      size -= static_cast<std::size_t>(n);
      Written += static_cast<std::uint64_t>(n);
    }
    return true;
  }

  int Fd;
  std::uint64_t Written;  // bytes in the file before the buffer
  TChecksum Hash;         // of those bytes
  std::vector<char> Space;
  int Error = 0;
};

std::string NameBeside(const std::string& path, std::string_view prefix, std::string_view suffix) {
  const auto [dir, base] = DirAndBase(ResolveLinks(path).string());
  const std::size_t max = NameMax(dir);
  std::string name = base;
  if (prefix.size() + base.size() + suffix.size() > max) {
    // Keep the start of the name, not inside a UTF-8 character, and the hash
    // of the whole to tell it from other long names with the same start.
    char hash[18];
    std::snprintf(hash, sizeof hash, "~%016llx", static_cast<unsigned long long>(NameHash(base)));
    std::size_t keep = max - prefix.size() - suffix.size() - (sizeof hash - 1);
    while (keep > 0 && (static_cast<unsigned char>(base[keep]) & 0xC0) == 0x80) --keep;
    name = base.substr(0, keep) + hash;
  }
  return dir + std::string(prefix) + name + std::string(suffix);
}

std::string TemporaryPathOf(const std::string& path) {
  return TempNameOf(ResolveLinks(path).string());
}

bool SameFile(const std::string& a, const std::string& b) {
  struct TKey {
    bool Exists = false;
    dev_t Device = 0;
    ino_t Inode = 0;
    std::string Path;
  };
  // A name that cannot be looked up (too long, a loop of links) is the
  // same as no other: writing it is refused for what it is.
  const auto key = [](const std::string& path) -> std::optional<TKey> {
    struct stat info;
    const bool exists =
        IsStandardOutput(path) ? fstat(STDOUT_FILENO, &info) == 0 : stat(path.c_str(), &info) == 0;
    if (!exists && errno != ENOENT && !IsStandardOutput(path)) return std::nullopt;
    TKey k;
    if (exists) {
      k = {true, info.st_dev, info.st_ino, {}};
    } else {
      std::error_code ec;
      k.Path = std::filesystem::weakly_canonical(std::filesystem::absolute(ResolveLinks(path)), ec)
                   .string();
      if (ec || k.Path.empty()) return std::nullopt;
    }
    return k;
  };
  const auto a1 = key(a);
  const auto b1 = key(b);
  if (!a1 || !b1) return false;
  const TKey& ka = *a1;
  const TKey& kb = *b1;
  if (ka.Exists != kb.Exists) return false;
  return ka.Exists ? ka.Device == kb.Device && ka.Inode == kb.Inode : ka.Path == kb.Path;
}

TOutcome SyncFileSystemOf(const std::string& path) {
  const std::string dir = DirAndBase(ResolveLinks(path).string()).first;
  const int fd = open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const bool ok = fd >= 0 && syncfs(fd) == 0;
  const int error = errno;
  if (fd >= 0) close(fd);
  return ok ? Done() : TOutcome::Failed(WriteError(path, error));
}

void OpenStandardDescriptors() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free descriptor: this one.
    const int null = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (null >= 0 && null != fd) {
      dup2(null, fd);
      close(null);
    }
    gClosedAtStart[static_cast<std::size_t>(fd)] = true;
  }
}

bool StandardOutputWasClosed() { return gClosedAtStart[STDOUT_FILENO]; }

bool NamesClosedDescriptor(const std::string& path) {
  if (IsStandardOutput(path)) return StandardOutputWasClosed();
  const auto own = OwnDescriptor(path);
  return own && *own >= 0 && *own <= STDERR_FILENO &&
         gClosedAtStart[static_cast<std::size_t>(*own)];
}

void RemoveTemporaryFilesOnSignals() {
  // SIGPIPE: a reader of standard output that went away (`| head`). A signal
  // ignored from the start stays ignored (nohup ignores SIGHUP).
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
    struct sigaction was {};
    if (sigaction(signal, nullptr, &was) == 0 && was.sa_handler == SIG_IGN) continue;
    std::signal(signal, RemovePendingAndRaise);
  }
}

void SetBeforeLockHookForTests(std::function<void()> hook) { gBeforeLock = std::move(hook); }

TOutputFile::TOutputFile(std::string name, std::string target, std::string temp, int fd, bool owned,
                         std::uint64_t start, TChecksum hash)
    : Name(std::move(name)),
      Target(std::move(target)),
      Temp(std::move(temp)),
      Fd(fd),
      Owned(owned),
      Buffer(std::make_unique<TBuffer>(fd, start, std::move(hash))),
      Out(Buffer.get()) {
  if (!Temp.empty()) Slot = ClaimSlot(Temp);
}

namespace {

// Opens the temporary file of `target` and locks it against other writers.
// -1 with errno set, or with `busy` when another program holds the lock, or
// with `odd` when something other than a regular file of its own has its
// name (it is neither opened nor waited on: a named pipe there would block
// for ever; a file with other names, hard links, would be written through
// them).
//
// The lock is taken after the open, and in between the writer that held it
// may have renamed the file to its finished name or removed it: the file
// opened is then no longer the one under the temporary name, and writing it
// would overwrite a finished output. So the file locked must still be the one
// the name reaches; if not, the name is opened anew.
int OpenTemp(const std::string& temp, int flags, bool& busy, bool& odd) {
  for (int attempt = 0; attempt < 64; ++attempt) {
    const int fd =
        open(temp.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | flags, 0666);
    if (fd < 0) {
      struct stat info;
      const int saved = errno;
      odd = lstat(temp.c_str(), &info) == 0 && !S_ISREG(info.st_mode);
      errno = saved;
      return -1;
    }
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_nlink > 1) {
      odd = true;
      close(fd);
      return -1;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (gBeforeLock) std::exchange(gBeforeLock, {})();
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      busy = errno == EWOULDBLOCK;
      const int saved = errno;
      close(fd);
      errno = saved;
      return -1;
    }
    struct stat named;
    const bool same = fstat(fd, &info) == 0 && lstat(temp.c_str(), &named) == 0 &&
                      named.st_dev == info.st_dev && named.st_ino == info.st_ino;
    if (same) return fd;
    close(fd);  // finished or removed by its writer meanwhile: not ours to write
  }
  busy = true;  // the name changed hands every time: others are at work on it
  errno = EWOULDBLOCK;
  return -1;
}

std::string OddTempMessage(const std::string& path, const std::string& temp) {
  struct stat info;
  const bool linked = lstat(temp.c_str(), &info) == 0 && S_ISREG(info.st_mode);
  return "cannot write " + Quoted(path) + ": its temporary file " + Quoted(temp) +
         (linked ? " has other names (hard links), which it would write through"
                 : " is not a regular file") +
         "; remove it or write elsewhere";
}

// Why the finished file cannot take the name `target` (links followed), or
// must not replace what is there (`existing`, when something is): an errno
// value, found before any run rather than at the rename; 0 when it can.
int NameRefusal(const std::string& target, const struct stat* existing) {
  const auto [dir, base] = DirAndBase(target);
  if (existing && S_ISLNK(existing->st_mode)) return ELOOP;  // links that lead round
  if (base.size() > NameMax(dir)) return ENAMETOOLONG;
  // A write-protected file, as a shell's > finds it.
  if (existing && faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) return errno;
  return 0;
}

std::string BusyMessage(const std::string& path) {
  return "another program is writing " + Quoted(path) + " at this moment";
}

}  // namespace

namespace {

// Opens the named pipe `path` for writing once a reader has it open, asking
// `stop` every 50 ms while none has; -1 with errno set (EINTR when stopped).
int OpenPipeForWriting(const std::string& path, const std::function<bool()>& stop) {
  for (;;) {
    const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd >= 0) {
      fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
      return fd;
    }
    if (errno != ENXIO) return -1;  // ENXIO: no reader yet
    if (stop()) {
      errno = EINTR;
      return -1;
    }
    usleep(50'000);
  }
}

}  // namespace

TResult<std::unique_ptr<TOutputFile>> TOutputFile::Create(const std::string& path,
                                                          const std::function<bool()>& stop) {
  using TOpened = TResult<std::unique_ptr<TOutputFile>>;
  if (NamesClosedDescriptor(path)) {
    return TOpened::Refused(
        "cannot write " + (IsStandardOutput(path) ? std::string("standard output") : Quoted(path)) +
        ": " + kClosedOutput);
  }
  if (IsStandardOutput(path))
    return {std::unique_ptr<TOutputFile>(
                new TOutputFile("standard output", path, "", STDOUT_FILENO, false, 0, {})),
            {}};
  struct stat info;
  const bool exists = stat(path.c_str(), &info) == 0;
  if (exists && S_ISDIR(info.st_mode)) {
    return TOpened::Refused(Quoted(path) + " names a directory, not a file");
  }
  if (const auto own = OwnDescriptor(path)) {
    const int fd = fcntl(*own, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) {
      return TOpened::Refused("cannot write " + Quoted(path) + ": " + Reason(errno));
    }
    return {std::unique_ptr<TOutputFile>(new TOutputFile(path, path, "", fd, true, 0, {})), {}};
  }
  if ((exists && !S_ISREG(info.st_mode)) || ReachesProcess(path)) {
    // A device, a pipe, a socket or a file another process has open is
    // written where it is, as a stream: it must never be replaced by a
    // regular file.
    const int truncate = exists && S_ISREG(info.st_mode) ? O_TRUNC : 0;
    const int fd = stop && exists && S_ISFIFO(info.st_mode)
                       ? OpenPipeForWriting(path, stop)
                       : open(path.c_str(), O_WRONLY | O_CLOEXEC | truncate);
    if (fd < 0) {
      return TOpened::Refused("cannot write " + Quoted(path) + ": " + Reason(errno));
    }
    return {std::unique_ptr<TOutputFile>(new TOutputFile(path, path, "", fd, true, 0, {})), {}};
  }
  const std::string target = ResolveLinks(path).string();
  const std::string base = DirAndBase(target).second;
  if (base.empty() || base == "." || base == "..") {
    return TOpened::Refused(Quoted(path) + " names a directory, not a file");
  }
  struct stat old;
  const bool replaces = lstat(target.c_str(), &old) == 0;
  if (const int refused = NameRefusal(target, replaces ? &old : nullptr)) {
    return TOpened::Refused("cannot write " + Quoted(path) + ": " + Reason(refused));
  }
  // Hidden name in the same directory, so that the rename stays on one file system.
  const std::string temp = TempNameOf(target);
  bool busy = false;
  bool odd = false;
  const int fd = OpenTemp(temp, O_CREAT, busy, odd);
  if (fd < 0) {
    return TOpened::Refused(busy  ? BusyMessage(path)
                            : odd ? OddTempMessage(path, temp)
                                  : "cannot write " + Quoted(path) + ": " + Reason(errno));
  }
  // The new file keeps the permissions of the one it replaces (a private
  // file stays private).
  if (ftruncate(fd, 0) != 0 || (replaces && fchmod(fd, old.st_mode & 07777) != 0)) {
    close(fd);
    return TOpened::Failed(WriteError(path, errno));
  }
  return {std::unique_ptr<TOutputFile>(new TOutputFile(path, target, temp, fd, true, 0, {})), {}};
}

TResult<std::unique_ptr<TOutputFile>> TOutputFile::Resume(const std::string& path,
                                                          std::uint64_t keep) {
  using TOpened = TResult<std::unique_ptr<TOutputFile>>;
  const auto none = [] { return TOpened{std::unique_ptr<TOutputFile>(), {}}; };
  if (IsStandardOutput(path) || ReachesProcess(path)) return none();
  const std::string target = ResolveLinks(path).string();
  const std::string temp = TempNameOf(target);
  bool busy = false;
  bool odd = false;
  const int fd = OpenTemp(temp, 0, busy, odd);
  if (fd < 0) {
    if (busy) return TOpened::Refused(BusyMessage(path));
    if (odd) return TOpened::Refused(OddTempMessage(path, temp));
    return none();
  }
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
      static_cast<std::uint64_t>(info.st_size) < keep) {
    close(fd);
    return none();
  }
  // What lies past `keep` is a run that was not finished: it is made again.
  if (ftruncate(fd, static_cast<off_t>(keep)) != 0 ||
      lseek(fd, static_cast<off_t>(keep), SEEK_SET) < 0) {
    close(fd);
    return TOpened::Failed(WriteError(path, errno));
  }
  // The hash goes on from the bytes kept, read back (the file was opened to
  // write, so through a second descriptor).
  TChecksum hash;
  const int in = open(temp.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  int reason = in < 0 ? errno : 0;
  std::vector<char> block(1 << 20);
  for (std::uint64_t read = 0; reason == 0 && read < keep;) {
    const ssize_t n = pread(in, block.data(), std::min<std::uint64_t>(block.size(), keep - read),
                            static_cast<off_t>(read));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      reason = n < 0 ? errno : EIO;  // shorter than it was a moment ago
      break;
    }
    hash.Add(std::string_view(block.data(), static_cast<std::size_t>(n)));
    read += static_cast<std::uint64_t>(n);
  }
  if (in >= 0) close(in);
  if (reason != 0) {
    close(fd);
    return TOpened::Failed("cannot read " + Quoted(temp) + " back: " + Reason(reason));
  }
  return {std::unique_ptr<TOutputFile>(
              new TOutputFile(path, target, temp, fd, true, keep, std::move(hash))),
          {}};
}

TOutputFile::~TOutputFile() {
  Out.rdbuf(nullptr);
  if (!Committed && !Temp.empty() && !Keep) unlink(Temp.c_str());
  if (Owned && Fd >= 0) close(Fd);
  ReleaseSlot(Slot);
}

std::uint64_t TOutputFile::Size() const { return Buffer->Size(); }

std::uint64_t TOutputFile::Checksum() const { return Buffer->Checksum(); }

void TOutputFile::KeepUnfinished() {
  Keep = true;
  Durable = true;
  ReleaseSlot(Slot);
  Slot = -1;
}

std::string TOutputFile::Failure() const {
  return Buffer->Errno() ? WriteError(Name, Buffer->Errno()) : std::string();
}

TOutcome TOutputFile::Drain() {
  if (!Buffer->Drain()) return TOutcome::Failed(Failure());
  return Done();
}

TOutcome TOutputFile::Flush() { return Drain(); }

TOutcome TOutputFile::Sync() {
  if (TOutcome drained = Drain(); !drained) return drained;
  if (Temp.empty()) return Done();  // a stream has nothing to keep
  if (fdatasync(Fd) != 0) return TOutcome::Failed(WriteError(Name, errno));
  return Done();
}

TOutcome TOutputFile::Commit() {
  if (TOutcome written = Durable ? Sync() : Drain(); !written) return written;
  if (!Temp.empty() && std::rename(Temp.c_str(), Target.c_str()) != 0)
    return TOutcome::Failed("cannot create " + Quoted(Name) + ": " + Reason(errno));
  Committed = true;
  // The new name is on disk once its directory is.
  if (Durable && !Temp.empty()) {
    const std::string dir = DirAndBase(Target).first;
    const int dirFd = open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
      fsync(dirFd);
      close(dirFd);
    }
  }
  if (Owned) {
    const int fd = Fd;
    Fd = -1;
    if (close(fd) != 0) return TOutcome::Failed(WriteError(Name, errno));
  }
  return Done();
}
