#pragma once

#include <fstream>
#include <memory>
#include <string>

/// A file that appears under its name only when it is complete: it is written
/// under a temporary name in the same directory and renamed at Commit, so a
/// reader never sees half a file, and a failed run leaves none behind. A
/// symbolic link is followed, and its target replaced. A path that is not a
/// regular file (a device such as /dev/null, a pipe) is written in place as a
/// stream and never replaced.
class TOutputFile {
 public:
  /// Creates the temporary file beside `path`. Nothing, with the reason in
  /// `error`, when it cannot be created.
  static std::unique_ptr<TOutputFile> Create(const std::string& path, std::string& error);
  /// Removes the temporary file unless Commit succeeded.
  ~TOutputFile();
  TOutputFile(const TOutputFile&) = delete;
  TOutputFile& operator=(const TOutputFile&) = delete;

  std::ostream& Stream() { return File; }
  /// The name the file was asked for under.
  const std::string& Path() const { return Name; }

  /// Closes the file and gives it its name. False, with the reason in
  /// `error`, when writing or renaming failed; then nothing is left behind.
  bool Commit(std::string& error);

 private:
  TOutputFile(std::string name, std::string target, std::string temp);

  std::string Name;    // as given, for messages
  std::string Target;  // where the file goes, links followed
  std::string Temp;    // empty when written in place
  std::ofstream File;
  int Slot = -1;  // in the list of files to remove on a signal
  bool Committed = false;
};

/// Removes the temporary files of unfinished outputs when the program is
/// interrupted or terminated (SIGINT, SIGTERM, SIGHUP), then ends as the
/// signal would.
void RemoveTemporaryFilesOnSignals();
