// tomvelar-batch: the simulation without the window, for experiments.

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "batch_files.h"
#include "batch_options.h"
#include "batch_run.h"
#include "output_file.h"
#include "setting_values.h"
#include "sweep_merge.h"
#include "sweep_record.h"

namespace {

constexpr const char* kProgram = "tomvelar-batch";

/// A one-line bar on standard error, redrawn at most ten times a second.
class TProgressBar {
 public:
  // `done` must not exceed `total`, or the count of dots turns negative. 250 of 1000 gives 10
  // marks, 30 dots and 25%; a total of 0 shows a full bar.
  void Show(std::uint64_t done, std::uint64_t total) {
    const auto now = std::chrono::steady_clock::now();
    // The last call is let through however soon it comes, so the bar does not stop short of 100%.
    if (Drawn && now - Last < std::chrono::milliseconds(100) && done < total) return;
    Last = now;
    Drawn = true;
    constexpr int kWidth = 40;
    const double part = total ? static_cast<double>(done) / static_cast<double>(total) : 1.0;
    const int filled = static_cast<int>(part * kWidth);
    std::cerr << '\r' << '[' << std::string(static_cast<std::size_t>(filled), '#')
              << std::string(static_cast<std::size_t>(kWidth - filled), '.') << "] "
              << static_cast<int>(part * 100) << "% " << std::flush;
  }
  void Clear() {
    // The bar takes at most 48 columns, so 60 blanks cover it. Nothing is printed if it was never
    // drawn.
    if (Drawn) std::cerr << '\r' << std::string(60, ' ') << '\r' << std::flush;
  }

 private:
  std::chrono::steady_clock::time_point Last;
  bool Drawn = false;
};

// Prints the message, a line at a time, after the program's name.
int Fail(int status, const std::string& message) {
  std::size_t begin = 0;
  // "a\nb" gives two prefixed lines. An empty message still gives one, because `begin` may equal
  // the size; after the last line `end + 1` lies past it and ends the loop.
  while (begin <= message.size()) {
    const std::size_t end = std::min(message.find('\n', begin), message.size());
    std::cerr << kProgram << ": " << message.substr(begin, end - begin) << '\n';
    begin = end + 1;
  }
  return status;
}

// The exit status of a failure: 2 for what was given, 1 for the machine.
int StatusOf(TWhy why) { return why == TWhy::Refused ? 2 : 1; }

// An error in the arguments themselves, where the usage text may help.
int BadArguments(const std::string& message) {
  Fail(2, message);
  std::cerr << "Try '" << kProgram << " --help'.\n";
  return 2;
}

void Note(const std::string& note) { std::cerr << kProgram << ": " << note << '\n'; }

int Main(int argc, char** argv) {
  if (argc == 2 && std::string_view(argv[1]) == "--version") {
    if (StandardOutputWasClosed()) return Fail(1, "--version: standard output is closed");
    std::cout << VersionText(kProgram) << std::flush;
    return std::cout ? 0 : Fail(1, "--version: writing standard output failed");
  }
  const TBatchArgs parsed = ParseBatchArgs(std::vector<std::string>(argv + 1, argv + argc));
  if (parsed.Help) {
    if (StandardOutputWasClosed()) return Fail(1, "--help: standard output is closed");
    std::cout << BatchUsage() << std::flush;
    return std::cout ? 0 : Fail(1, "--help: writing standard output failed");
  }
  if (!parsed.Value) return BadArguments(parsed.Message);
  const TBatchOptions& options = *parsed.Value;

  RemoveTemporaryFilesOnSignals();
  // Rows for standard output when there is none are a failure, not a refusal.
  for (const auto& [option, path] : {std::pair{"--out", options.Out.empty() ? "-" : options.Out},
                                     std::pair{"--cells", options.CellsPath}})
    if (!path.empty() && NamesClosedDescriptor(path))
      return Fail(1, std::string(option) + ": " +
                         (IsStandardOutput(path) ? std::string("standard output") : Quoted(path)) +
                         " was closed when the program started; give " + option + " FILE");
  if (options.Merge) {
    const TMergeOutcome merged =
        MergeSweepParts(options.Parts, options.Out.empty() ? "-" : options.Out);
    if (!merged) return Fail(StatusOf(merged.Why), merged.Message);
    for (const std::string& note : *merged.Value) Note("--merge: " + note);
    return 0;
  }
  TProgressBar bar;
  TProgress progress;
  if (isatty(STDERR_FILENO))
    progress = [&bar](std::uint64_t d, std::uint64_t t) { bar.Show(d, t); };
  const TBatchOutcome outcome = WriteSweep(
      options,
      [&bar](const std::string& note) {
        bar.Clear();
        Note(note);
      },
      progress);
  bar.Clear();
  if (!outcome) return Fail(StatusOf(outcome.Why), outcome.Message);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // First of all, so that no file opened later takes a standard descriptor.
  OpenStandardDescriptors();
  // Has to come before the first use of the standard streams to take effect reliably.
  std::ios::sync_with_stdio(false);
  try {
    return Main(argc, argv);
  } catch (const std::bad_alloc&) {
    // Caught ahead of std::exception, its base class, which would otherwise take it with a less
    // readable text.
    return Fail(1, "out of memory");
  } catch (const std::exception& e) {
    return Fail(1, e.what());
  } catch (...) {
    return Fail(1, "an unexpected failure");
  }
}
