// tomvelar-batch: the simulation without the window, for experiments.

#include <unistd.h>

#include <chrono>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "batch_options.h"
#include "batch_run.h"
#include "output_file.h"

namespace {

constexpr const char* kProgram = "tomvelar-batch";

/// A one-line bar on standard error, redrawn at most ten times a second.
class TProgressBar {
 public:
  void Show(std::uint64_t done, std::uint64_t total) {
    const auto now = std::chrono::steady_clock::now();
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
    if (Drawn) std::cerr << '\r' << std::string(60, ' ') << '\r' << std::flush;
  }

 private:
  std::chrono::steady_clock::time_point Last;
  bool Drawn = false;
};

int Fail(int status, const std::string& message) {
  std::cerr << kProgram << ": " << message << '\n';
  if (status == 2) std::cerr << "Try '" << kProgram << " --help'.\n";
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  const TBatchArgs parsed = ParseBatchArgs(std::vector<std::string>(argv + 1, argv + argc));
  if (parsed.Help) {
    std::cout << BatchUsage();
    return 0;
  }
  if (!parsed.Options) return Fail(2, parsed.Error);
  const TBatchOptions& options = *parsed.Options;
  for (const std::string& note : options.Notes) std::cerr << kProgram << ": " << note << '\n';

  // Every file is opened before the first run, so that a name that cannot be
  // written stops us at once and as a bad argument.
  RemoveTemporaryFilesOnSignals();
  std::string error;
  std::unique_ptr<TOutputFile> out;
  if (!options.Out.empty() && !(out = TOutputFile::Create(options.Out, error)))
    return Fail(2, "--out: " + error);
  std::unique_ptr<TOutputFile> cells;
  if (!options.CellsPath.empty() && !(cells = TOutputFile::Create(options.CellsPath, error)))
    return Fail(2, "--cells: " + error);
  if (!options.FramePath.empty() && options.Shard.Size(options.Sweep.RunCount()) > 0) {
    const std::string first = FramePathFor(options.FramePath, options.Shard.RunIndex(0));
    if (!TOutputFile::Create(first, error)) return Fail(2, "--frame: " + error);
  }

  TProgressBar bar;
  TProgress progress;
  if (isatty(STDERR_FILENO))
    progress = [&bar](std::uint64_t d, std::uint64_t t) { bar.Show(d, t); };
  std::ostream& rows = out ? out->Stream() : std::cout;
  error = RunBatch(options, rows, cells ? &cells->Stream() : nullptr, progress);
  bar.Clear();
  if (!error.empty()) return Fail(1, error);
  if (out && !out->Commit(error)) return Fail(1, error);
  if (cells && !cells->Commit(error)) return Fail(1, error);
  if (!out && !std::cout.flush()) return Fail(1, "writing the output failed");
  return 0;
}
