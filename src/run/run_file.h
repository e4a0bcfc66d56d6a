#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "file_input.h"
#include "result.h"
#include "run_schedule.h"

// A run file: a run as CSV, one setting or change a line, so that a run seen
// in the window or made by a script can be run again, anywhere, to the bit.
//
//     tick,parameter,value
//     0,markets,10
//     0,scale,1
//     57,scale,1.1
//
// The setup values (markets, cell_size, seed, width, height) are given at
// tick 0 only; the parameters (scale, travel_rate, prod_cost) at any tick. A
// row of tick t takes effect before the tick numbered t (the first is 0), so
// ticks t and later use it, as a scroll bar moved between two ticks would. A
// setting not given keeps its default. Values are read as tomvelar-batch reads
// its options. Rows go in tick order, each setting at most once per tick;
// Windows line endings and empty lines at the end are accepted.

/// The longest line a run file may have: longer than any row can be.
inline constexpr std::size_t kMostRunFileLine = 4096;
/// The most changes (rows after tick 0) a run file may have, which keeps what
/// a run file can cost in memory bounded. Its rows of tick 0 are at most one a
/// setting, so a run saved with all its settings reads back as the file it
/// replays did.
inline constexpr std::uint64_t kMostRunFileChanges = 10'000'000;

/// The first line of every run file.
inline constexpr std::string_view kRunFileHeader = "tick,parameter,value";

/// The outcome of reading a run file: the schedule, or the reason naming the
/// file and the line; with the schedule, notes about values taken otherwise
/// than written (a count kept in 16 bits), one a line.
using TRunFileRead = TResult<TRunSchedule>;

/// How messages name a run file: the path in quotes, or "standard input" for "-".
std::string RunFileName(const std::string& path);

/// Reads a run file's text; `name` is how messages name the file.
TRunFileRead ParseRunFile(std::string_view text, const std::string& name,
                          std::uint64_t mostChanges = kMostRunFileChanges);

/// Reads a run file's text given in pieces (as a page reads a file in
/// slices, drawing between them), with ParseRunFile's checks: in time in
/// proportion to the text, holding at most one line of it.
class TRunFileText {
 public:
  /// `name` is how messages name the file; it may have `mostChanges` changes.
  explicit TRunFileText(std::string name, std::uint64_t mostChanges = kMostRunFileChanges);
  ~TRunFileText();
  TRunFileText(const TRunFileText&) = delete;
  TRunFileText& operator=(const TRunFileText&) = delete;

  /// Takes the next piece of the text (a line may be cut between pieces);
  /// false once the file is refused, which Finish then says why.
  bool Add(std::string_view piece);
  /// The schedule of the text given, or why it cannot be used.
  TRunFileRead Finish();

 private:
  struct TParser;
  std::unique_ptr<TParser> Parser;
  std::string Partial;  // the start of a line the next piece ends
  bool Refused = false;
};

/// Reads the run file at `path`; "-" reads standard input to its end. A pipe
/// is read as it comes, once.
TRunFileRead ReadRunFile(const std::string& path);
/// As ReadRunFile, asking `stop` now and then whether to give up while it
/// waits on a pipe or a device (see TLineReader::Open).
TRunFileRead ReadRunFileOrStop(const std::string& path, const TStopAsked& stop);

/// The run file of a schedule: the settings given for tick 0, then the
/// changes. Reading it back gives the same schedule.
std::string FormatRunFile(const TRunSchedule& schedule);
/// The same text a piece at a time (whole rows, some 64 KB a piece), for a
/// reader that need not hold it whole.
void FormatRunFile(const TRunSchedule& schedule,
                   const std::function<void(std::string_view)>& piece);

/// Refuses the first option in `given` (options by name) that sets a setting
/// the run file `name` gives as well, naming it as an option or (with
/// `keywords`) as the Python module's keyword: a setting comes from one place
/// only.
TOutcome CheckGivenOnce(const TRunSchedule& schedule, const std::string& name,
                        const std::map<std::string, std::string>& given, bool keywords = false);

/// A word as a POSIX shell reads it back: as it is where that is safe, else
/// in single quotes.
std::string ShellWord(const std::string& word);

/// A shell command that runs the schedule's first `ticks` ticks with
/// tomvelar-batch: plain options for the settings given when nothing
/// changes after tick 0,
/// otherwise the run file on standard input as a here-document. No line
/// break ends it: pasted into a shell, it runs on Enter.
/// `program` is tomvelar-batch's path (quoted for the shell where it needs it).
std::string BatchCommand(const TRunSchedule& schedule, std::uint32_t ticks,
                         const std::string& program = "tomvelar-batch");
