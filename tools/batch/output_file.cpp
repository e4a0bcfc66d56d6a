#include "output_file.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace {

// Temporary names the signal handler removes. The handler may only touch
// fixed storage: a slot is claimed (1), filled, then published (2).
struct TPendingSlot {
  std::atomic<int> State{0};
  char Path[PATH_MAX] = {};
};
std::array<TPendingSlot, 64> gPending;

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

}  // namespace

void RemoveTemporaryFilesOnSignals() {
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) std::signal(signal, RemovePendingAndRaise);
}

TOutputFile::TOutputFile(std::string name, std::string target, std::string temp)
    : Name(std::move(name)), Target(std::move(target)), Temp(std::move(temp)) {}

namespace {

// Where writing `path` really goes: a symbolic link is followed to its target
// (which may not exist yet), so that renaming the finished file replaces the
// target and leaves the link alone.
std::filesystem::path ResolveLinks(const std::filesystem::path& path) {
  std::filesystem::path target = path;
  for (int hops = 0; hops < 40; ++hops) {
    std::error_code ec;
    if (!std::filesystem::is_symlink(std::filesystem::symlink_status(target, ec))) return target;
    const std::filesystem::path next = std::filesystem::read_symlink(target, ec);
    if (ec) return target;
    target = next.is_absolute() ? next : target.parent_path() / next;
  }
  return target;  // a loop of links: opening it reports the error
}

}  // namespace

std::unique_ptr<TOutputFile> TOutputFile::Create(const std::string& path, std::string& error) {
  const std::string target = ResolveLinks(path).string();
  struct stat info;
  const bool exists = stat(target.c_str(), &info) == 0;
  if (exists && S_ISDIR(info.st_mode)) {
    error = "\"" + path + "\" names a directory, not a file";
    return nullptr;
  }
  if (exists && !S_ISREG(info.st_mode)) {
    // A device, a pipe or a socket is written where it is, as a stream: it
    // must never be replaced by a regular file.
    std::unique_ptr<TOutputFile> file(new TOutputFile(path, target, ""));
    file->File.open(target, std::ios::binary | std::ios::out);
    if (!file->File) {
      error = "cannot write \"" + path + "\": " + Reason(errno);
      return nullptr;
    }
    return file;
  }

  // Hidden name in the same directory, so that the rename stays on one file system.
  const auto slash = target.rfind('/');
  const std::string dir = slash == std::string::npos ? "" : target.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  if (base.empty() || base == "." || base == "..") {
    error = "\"" + path + "\" names a directory, not a file";
    return nullptr;
  }
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string temp = dir + "." + base + ".tmp-" + std::to_string(getpid()) + "-" +
                             std::to_string(counter.fetch_add(1));
    const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      error = "cannot write \"" + path + "\": " + Reason(errno);
      return nullptr;
    }
    close(fd);
    std::unique_ptr<TOutputFile> file(new TOutputFile(path, target, temp));
    file->Slot = ClaimSlot(temp);
    file->File.open(temp, std::ios::binary | std::ios::trunc);
    if (!file->File) {
      error = "cannot write \"" + path + "\"";
      return nullptr;  // the destructor removes the temporary file
    }
    return file;
  }
  error = "cannot find a free temporary name beside \"" + path + "\"";
  return nullptr;
}

TOutputFile::~TOutputFile() {
  if (!Committed && !Temp.empty()) {
    if (File.is_open()) File.close();
    unlink(Temp.c_str());
  }
  ReleaseSlot(Slot);
}

bool TOutputFile::Commit(std::string& error) {
  File.flush();
  const bool written = static_cast<bool>(File);
  File.close();
  if (!written || File.fail()) {
    error = "writing \"" + Name + "\" failed";
    return false;
  }
  if (Temp.empty()) {  // written in place
    Committed = true;
    return true;
  }
  if (std::rename(Temp.c_str(), Target.c_str()) != 0) {
    error = "cannot create \"" + Name + "\": " + Reason(errno);
    return false;
  }
  Committed = true;
  return true;
}
