#include "run_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <utility>

#include "file_input.h"
#include "text.h"

namespace {

// A run file within the limit has its header, a row for each setting at tick
// 0 and its changes: each change keeps its line number. Beyond the limit (a
// pickled world's run, read without one) the largest number stands for them.
constexpr std::uint64_t kMostChangeLine = (std::uint64_t{1} << kScheduledLineBits) - 1;
static_assert(kMostRunFileChanges + kRunSettingCount + 1 <= kMostChangeLine,
              "a change keeps its line number");

// Reads a run file a line at a time, in time and memory in proportion to
// its rows.
class TRunFileParser {
 public:
  TRunFileParser(std::string name, std::uint64_t mostChanges)
      : Name(std::move(name)), MostChanges(mostChanges) {}

  // Takes the next line (its line end removed); false once the file is
  // refused.
  bool Take(std::string_view row) {
    ++Line;
    if (!row.empty() && row.back() == '\r') row.remove_suffix(1);
    if (Line == 1) return Header(row);
    if (TrimBlanks(row).empty()) {
      if (BlankLine == 0) BlankLine = Line;
      return true;
    }
    // Empty lines are allowed at the end only.
    if (BlankLine != 0) return Fail(BlankLine, "an empty line; rows follow one another");
    return Row(row);
  }

  // Makes room for the changes a file of `bytes` bytes can hold at most, so
  // that they are never copied as they grow: room not filled is never
  // touched, and takes no memory.
  void Expect(std::uint64_t bytes) {
    constexpr std::uint64_t kShortestRow = 10;  // "1,scale,1\n"
    Schedule.Changes.reserve(
        static_cast<std::size_t>(std::min(bytes / kShortestRow + 1, MostChanges)));
  }

  // A line longer than any row can be.
  bool TooLong() {
    // An overlong line is never handed to Take, so Line still counts the one before it.
    return Fail(Line + 1, "longer than " + std::to_string(kMostRunFileLine) +
                              " bytes; no row of a run file is that long");
  }

  // Call this once, after the last line: the schedule, the notes and the reason are moved out.
  TRunFileRead Finish() {
    if (!Failed && Line == 0) Fail(1, HeaderMessage() + ", the file is empty");
    if (Failed) return TRunFileRead::Refused(std::move(Reason));
    return {std::move(Schedule), std::move(Notes)};
  }

 private:
  static std::string HeaderMessage() {
    return "the first line must be the header " + Quoted(kRunFileHeader);
  }

  // Returns false so that a caller can record the reason and refuse the line in one statement.
  bool Fail(std::uint64_t line, const std::string& reason) {
    Failed = true;
    Reason = Name + ", line " + std::to_string(line) + ": " + reason;
    return false;
  }

  bool Header(std::string_view row) {
    // Spreadsheets may start a CSV file with a byte order mark.
    if (row.starts_with("\xEF\xBB\xBF")) row.remove_prefix(3);
    if (row != kRunFileHeader) return Fail(1, HeaderMessage() + ", not " + Quoted(row));
    return true;
  }

  bool Row(std::string_view row) {
    std::string_view fields[3];
    std::size_t count = 0;
    for (std::size_t begin = 0;; ++count) {
      const std::size_t comma = row.find(',', begin);
      if (count < 3) fields[count] = row.substr(begin, comma - begin);
      if (comma == std::string_view::npos) break;
      begin = comma + 1;
    }
    if (count != 2)
      return Fail(Line, "a row is tick,parameter,value (three fields), not " + Quoted(row));

    const auto rowTick = platform::TryStrToInt(WholeDigits(fields[0]));
    if (!rowTick || *rowTick < 0)
      return Fail(Line,
                  "the tick " + Quoted(fields[0]) + " is not a whole number from 0 to 2147483647");
    const auto at = static_cast<std::uint32_t>(*rowTick);
    if (at < Tick)
      return Fail(Line, "tick " + std::to_string(at) + " comes after tick " + std::to_string(Tick) +
                            "; rows go in tick order");
    if (at != Tick) AtTick.clear();
    Tick = at;
    if (Tick != 0 && ++Changes > MostChanges)
      return Fail(Line, "more than " + std::to_string(MostChanges) + " changes after tick 0");

    const auto setting = SettingNamed(TrimBlanks(fields[1]));
    if (!setting)
      return Fail(Line, "unknown parameter " + Quoted(fields[1]) + "; the parameters are " +
                            SettingNames());
    const std::string settingName = SettingName(*setting);
    if (IsSetupSetting(*setting) && Tick != 0)
      return Fail(Line, settingName + " is a setup value and is given at tick 0 only");
    for (const auto& [given, givenLine] : AtTick)
      if (given == *setting)
        return Fail(Line, settingName + " is given twice at tick " + std::to_string(Tick) +
                              " (also on line " + std::to_string(givenLine) + ")");
    AtTick.emplace_back(*setting, Line);

    TOutcome read;
    if (Tick == 0) {
      read = ShapeOf(*setting).Read(Schedule.Start, fields[2]);
      Schedule.Given[static_cast<std::size_t>(*setting)] = true;
      Schedule.StartLines[static_cast<std::size_t>(*setting)] = static_cast<int>(Line);
    } else {
      // Read into a schedule of its own: the changes so far are not copied.
      TRunSettings changed;
      read = ShapeOf(*setting).Read(changed, fields[2]);
      Schedule.Changes.emplace_back(Tick, *setting, changed.Value(*setting),
                                    static_cast<std::uint32_t>(std::min(Line, kMostChangeLine)));
    }
    if (!read) return Fail(Line, settingName + ": " + read.Message);
    if (!read.Message.empty())
      Notes = JoinMessages(Notes, Name + ", line " + std::to_string(Line) + ": " + read.Message);
    return true;
  }

  const std::string Name;
  const std::uint64_t MostChanges;
  bool Failed = false;
  std::string Reason;
  std::string Notes;  // one a line
  TRunSchedule Schedule;
  std::uint64_t Line = 0;
  std::uint64_t Changes = 0;    // rows after tick 0
  std::uint64_t BlankLine = 0;  // the first of the empty lines just read
  std::uint32_t Tick = 0;
  // The settings given at `Tick` so far, with their lines.
  std::vector<std::pair<TRunSetting, std::uint64_t>> AtTick;
};

}  // namespace

std::string RunFileName(const std::string& path) {
  return path == "-" ? std::string("standard input") : Quoted(path);
}

struct TRunFileText::TParser : TRunFileParser {
  using TRunFileParser::TRunFileParser;
};

TRunFileText::TRunFileText(std::string name, std::uint64_t mostChanges)
    : Parser(std::make_unique<TParser>(std::move(name), mostChanges)) {}

// Defined here, where TParser is complete, because destroying the owned parser needs its full
// type.
TRunFileText::~TRunFileText() = default;

bool TRunFileText::Add(std::string_view piece) {
  if (Refused) return false;
  // The lines the piece ends; the start of the next stays for the next piece.
  while (!piece.empty()) {
    const auto end = piece.find('\n');
    const std::string_view part = piece.substr(0, end);
    // The sum is tested before anything is appended, so Partial stays within the limit however
    // large a piece is.
    if (Partial.size() + part.size() > kMostRunFileLine + 1) {  // +1: a CR
      Parser->TooLong();
      Refused = true;
      return false;
    }
    if (end == std::string_view::npos) {
      // No line end yet: the text is copied, since the caller's piece need not outlive this call.
      Partial += part;
      return true;
    }
    bool taken = false;
    // A line that lies whole within the piece is parsed in place; only one split over pieces is
    // joined in Partial. "0,a" followed by ",5\n" is taken as "0,a,5".
    if (Partial.empty()) {
      taken = Parser->Take(part);
    } else {
      Partial += part;
      taken = Parser->Take(Partial);
      Partial.clear();
    }
    if (!taken) {
      Refused = true;
      return false;
    }
    piece.remove_prefix(end + 1);
  }
  return true;
}

TRunFileRead TRunFileText::Finish() {
  // A last line without its line end.
  if (!Refused && !Partial.empty()) Parser->Take(Partial);
  // The result of Take was not needed: the parser keeps its own refusal, which its Finish reports.
  Partial.clear();
  return Parser->Finish();
}

TRunFileRead ParseRunFile(std::string_view text, const std::string& name,
                          std::uint64_t mostChanges) {
  TRunFileText file(name, mostChanges);
  file.Add(text);
  return file.Finish();
}

TRunFileRead ReadRunFile(const std::string& path) { return ReadRunFileOrStop(path, {}); }

TRunFileRead ReadRunFileOrStop(const std::string& path, const TStopAsked& stop) {
  const std::string name = RunFileName(path);
  // A run file is read once, so a pipe will do (--schedule <(...)).
  const auto opened = TLineReader::Open(path, TReadable::FileOrStream, kMostRunFileLine + 1, stop);
  if (!opened) return TRunFileRead::Refused(opened.Message);
  TLineReader* reader = opened.Value->get();
  TRunFileParser parser(name, kMostRunFileChanges);
  if (struct stat info; path != "-" && stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode))
    parser.Expect(static_cast<std::uint64_t>(info.st_size));
  for (;;) {
    std::string_view line;
    const TLineReader::TNext next = reader->Next(line);
    if (next == TLineReader::TNext::End) break;
    if (next == TLineReader::TNext::Failed)
      return TRunFileRead::Refused(name + " cannot be read: " + reader->Reason());
    if (next == TLineReader::TNext::TooLong) {
      parser.TooLong();
      break;
    }
    if (!parser.Take(line)) break;
  }
  return parser.Finish();
}

void FormatRunFile(const TRunSchedule& schedule,
                   const std::function<void(std::string_view)>& piece) {
  constexpr std::size_t kPiece = std::size_t{1} << 16;
  std::string text(kRunFileHeader);
  text += '\n';
  const auto row = [&](std::uint32_t tick, TRunSetting setting, double value) {
    text += std::to_string(tick) + "," + SettingName(setting) + "," +
            platform::ShortestDotDecimal(value) + "\n";
    if (text.size() >= kPiece) {
      piece(text);
      text.clear();
    }
  };
  for (const TSettingShape& shape : kSettingShapes)
    if (schedule.Given[static_cast<std::size_t>(shape.Setting)])
      row(0, shape.Setting, schedule.Start.Value(shape.Setting));
  for (const TScheduledChange& change : schedule.Changes)
    row(change.Tick, change.Parameter, change.Value);
  if (!text.empty()) piece(text);
}

std::string FormatRunFile(const TRunSchedule& schedule) {
  std::string text;
  FormatRunFile(schedule, [&text](std::string_view piece) { text += piece; });
  return text;
}

// Refuses a setting that comes both from the run file and from `given`, whose keys are option
// names. `keywords` alters only the wording: the message shows the setting's name with "=" or the
// option itself.
TOutcome CheckGivenOnce(const TRunSchedule& schedule, const std::string& name,
                        const std::map<std::string, std::string>& given, bool keywords) {
  for (const TSettingShape& shape : kSettingShapes) {
    const std::string option(shape.Option);
    if (given.contains(option) && schedule.Gives(shape.Setting))
      return TOutcome::Refused(
          "the run file " + name + " gives " + std::string(shape.Name) + ", and so does " +
          (keywords ? std::string(shape.Name) + "=" : option) + "; give each setting in one place");
  }
  return Done();
}

std::string ShellWord(const std::string& word) {
  if (!word.empty() &&
      word.find_first_not_of(
          "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789/._-+,:") ==
          std::string::npos)
    return word;
  std::string quoted = "'";
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string BatchCommand(const TRunSchedule& schedule, std::uint32_t ticks,
                         const std::string& program) {
  std::string command = ShellWord(program) + " --ticks " + std::to_string(ticks);
  if (!schedule.Changes.empty())
    return command + " --schedule - <<'RUN'\n" + FormatRunFile(schedule) + "RUN";
  for (const TSettingShape& shape : kSettingShapes) {
    const TRunSetting setting = shape.Setting;
    // The drawing area only where it is not the window's, which every run
    // has unless told otherwise.
    const bool area = setting == TRunSetting::Width || setting == TRunSetting::Height;
    if (!schedule.Given[static_cast<std::size_t>(setting)] ||
        (area && schedule.Start.Value(setting) == kDefaultRunSettings.Value(setting)))
      continue;
    for (const std::string& word :
         {std::string(shape.Option), platform::ShortestDotDecimal(schedule.Start.Value(setting))})
      command.append(1, ' ').append(word);
  }
  return command;
}
