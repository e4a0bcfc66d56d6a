/*
 * Reads run files, CSV rows of tick, parameter and value, into a TRunSchedule and writes a
 * schedule back as such a file or as a batch command. ReadRunFile fetches the whole text and hands
 * it to ParseRunFile, which checks the header and then takes the rows in order; rows at tick 0 set
 * start values, later ones become changes. The first fault in the text ends the parsing with an
 * error that names its line. FormatRunFile writes the same format, and BatchCommand embeds its
 * output when the schedule has changes.
 */
#include "run_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

#include "text.h"

namespace {

std::optional<TRunSetting> SettingNamed(std::string_view name) {
  for (TRunSetting setting : kRunSettings)
    if (name == SettingName(setting)) return setting;
  return std::nullopt;
}

std::string KnownNames() {
  std::string names;
  for (TRunSetting setting : kRunSettings)
    names += (names.empty() ? "" : ", ") + std::string(SettingName(setting));
  return names;
}

// Reads `text` as the value of `setting` into the schedule's values for tick
// 0, with the reader the batch runner's option uses. Returns the reason when
// it cannot be used; a note goes to `note`.
std::string ReadInto(TRunSchedule& schedule, TRunSetting setting, std::string_view text,
                     std::string& note) {
  // Returns the reason, or an empty string on success. On a refusal the target and the note stay
  // as they were.
  const auto take = [&note](auto read, auto& into) {
    if (!read.Value) return read.Message;
    note = read.Message;
    into = *read.Value;
    return std::string();
  };
  switch (setting) {
    case TRunSetting::Markets:
      return take(ReadSetupValue(TSetupField::MarketCount, text), schedule.Markets);
    case TRunSetting::CellSize:
      return take(ReadSetupValue(TSetupField::CellSize, text), schedule.CellSize);
    case TRunSetting::Seed:
      return take(ReadSeed(text), schedule.Seed);
    case TRunSetting::Width:
      return take(ReadAreaSide(text), schedule.Width);
    case TRunSetting::Height:
      return take(ReadAreaSide(text), schedule.Height);
    case TRunSetting::Scale:
      return take(ReadScale(text), schedule.Start.Scale);
    case TRunSetting::TravelRate:
      return take(ReadTravelRate(text), schedule.Start.TravelRate);
    case TRunSetting::ProdCost:
      return take(ReadProdCost(text), schedule.Start.ProdCost);
  }
  return "unknown setting";
}

// The lines of a text, without their line ends (LF or CR LF); a last line
// end does not start another line.
std::vector<std::string_view> LinesOf(std::string_view text) {
  // The views point into the caller's text, which must outlive them.
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

}  // namespace

std::string RunFileName(const std::string& path) {
  return path == "-" ? std::string("standard input") : Quoted(path);
}

TRunFileRead ParseRunFile(std::string_view text, const std::string& name) {
  TRunFileRead result;
  // result.Schedule is filled only after the last row, so a failed result carries no schedule.
  // Notes from earlier rows are dropped as well.
  const auto fail = [&result, &name](std::size_t line, const std::string& reason) {
    result.Error = name + ", line " + std::to_string(line) + ": " + reason;
    result.Notes.clear();
    return result;
  };
  // Spreadsheets may start a CSV file with a byte order mark.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  // Blank lines at the end are dropped, so the refusal of empty lines in the loop concerns only
  // gaps between rows. A text of nothing but blank lines is reported as an empty file.
  std::vector<std::string_view> lines = LinesOf(text);
  while (!lines.empty() && TrimBlanks(lines.back()).empty()) lines.pop_back();
  if (lines.empty() || lines[0] != kRunFileHeader)
    return fail(
        1, "the first line must be the header " + Quoted(kRunFileHeader) +
               (lines.empty() ? std::string(", the file is empty") : ", not " + Quoted(lines[0])));

  TRunSchedule schedule;
  std::uint32_t tick = 0;
  // The settings given at `tick` so far, with their lines.
  std::vector<std::pair<TRunSetting, std::size_t>> atTick;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::size_t line = i + 1;
    const std::string_view row = lines[i];
    if (TrimBlanks(row).empty()) return fail(line, "an empty line; rows follow one another");
    // Commas are not quoted in this format: n of them make n + 1 fields, and a trailing comma adds
    // an empty last field, so "a,b," counts as three.
    const std::vector<std::string_view> fields = [row] {
      std::vector<std::string_view> parts;
      std::size_t begin = 0;
      for (std::size_t comma; (comma = row.find(',', begin)) != std::string_view::npos;
           begin = comma + 1)
        parts.push_back(row.substr(begin, comma - begin));
      parts.push_back(row.substr(begin));
      return parts;
    }();
    if (fields.size() != 3)
      return fail(line, "a row is tick,parameter,value (three fields), not " + Quoted(row));

    const auto rowTick = platform::TryStrToInt(fields[0]);
    if (!rowTick || *rowTick < 0)
      return fail(line,
                  "the tick " + Quoted(fields[0]) + " is not a whole number from 0 to 2147483647");
    const auto at = static_cast<std::uint32_t>(*rowTick);
    if (at < tick)
      return fail(line, "tick " + std::to_string(at) + " comes after tick " + std::to_string(tick) +
                            "; rows go in tick order");
    // Ticks never go back, so a repeated setting can only clash with rows of the current tick; a
    // parameter that is not a setup value may appear at tick 0 and again at tick 5.
    if (at != tick) atTick.clear();
    tick = at;

    const auto setting = SettingNamed(TrimBlanks(fields[1]));
    if (!setting)
      return fail(
          line, "unknown parameter " + Quoted(fields[1]) + "; the parameters are " + KnownNames());
    const std::string settingName = SettingName(*setting);
    if (IsSetupSetting(*setting) && tick != 0)
      return fail(line, settingName + " is a setup value and is given at tick 0 only");
    for (const auto& [given, givenLine] : atTick)
      if (given == *setting)
        return fail(line, settingName + " is given twice at tick " + std::to_string(tick) +
                              " (also on line " + std::to_string(givenLine) + ")");
    atTick.emplace_back(*setting, line);

    std::string note;
    std::string error;
    if (tick == 0) {
      error = ReadInto(schedule, *setting, fields[2], note);
      // A setting left unmarked is left out by FormatRunFile and by the options BatchCommand
      // lists.
      schedule.Given[static_cast<std::size_t>(*setting)] = true;
      schedule.StartLines[static_cast<std::size_t>(*setting)] = static_cast<int>(line);
    } else {
      // ReadInto writes into a schedule, so a later change is read into a copy and only its number
      // is taken; the start values stay those of tick 0. A change pushed with an error is lost
      // when fail returns below.
      TRunSchedule changed = schedule;
      error = ReadInto(changed, *setting, fields[2], note);
      schedule.Changes.push_back(
          {tick, *setting, changed.StartValue(*setting), static_cast<int>(line)});
    }
    if (!error.empty()) return fail(line, settingName + ": " + error);
    if (!note.empty())
      result.Notes.push_back(name + ", line " + std::to_string(line) + ": " + note);
  }
  result.Schedule = std::move(schedule);
  return result;
}

TRunFileRead ReadRunFile(const std::string& path) {
  std::string text;
  if (path == "-") {
    text.assign(std::istreambuf_iterator<char>(std::cin), {});
    if (std::cin.bad()) return {std::nullopt, "standard input cannot be read", {}};
  } else {
    std::error_code code;
    // Opening a directory can succeed on Linux and fail only on reading, so it is caught up front.
    if (std::filesystem::is_directory(path, code))
      return {std::nullopt, Quoted(path) + ": " + std::strerror(EISDIR), {}};
    // Cleared so that a cause found below does not stem from an earlier call.
    errno = 0;
    std::ifstream file(path, std::ios::binary);
    std::ostringstream contents;
    if (file) contents << file.rdbuf();
    // Tests the file and not contents: an empty file sets the fail bit of contents, as nothing was
    // inserted, but still goes on to ParseRunFile, which reports it as empty.
    if (!file || file.bad()) {
      // Saved at once, since building the message may change errno.
      const int cause = errno;
      return {std::nullopt,
              Quoted(path) + ": " + (cause ? std::strerror(cause) : "cannot be read"),
              {}};
    }
    text = contents.str();
  }
  return ParseRunFile(text, RunFileName(path));
}

std::string FormatRunFile(const TRunSchedule& schedule) {
  std::string text(kRunFileHeader);
  text += '\n';
  const auto row = [&text](std::uint32_t tick, TRunSetting setting, double value) {
    text += std::to_string(tick) + "," + SettingName(setting) + "," +
            platform::ShortestDotDecimal(value) + "\n";
  };
  // Start values come first and changes follow in their stored order, so a schedule that
  // ParseRunFile made comes out in the tick order it demands.
  for (TRunSetting setting : kRunSettings)
    if (schedule.Given[static_cast<std::size_t>(setting)])
      row(0, setting, schedule.StartValue(setting));
  for (const TScheduledChange& change : schedule.Changes)
    row(change.Tick, change.Parameter, change.Value);
  return text;
}

std::string OptionOfSetting(TRunSetting setting) {
  std::string option = std::string("--") + SettingName(setting);
  std::replace(option.begin(), option.end(), '_', '-');
  return option;
}

std::string OptionsAlsoInRunFile(const TRunSchedule& schedule, const std::string& name,
                                 const std::map<std::string, std::string>& given) {
  // Reports the first clash in the order of kRunSettings; an empty answer means there is none.
  for (TRunSetting setting : kRunSettings) {
    const std::string option = OptionOfSetting(setting);
    if (given.contains(option) && schedule.Gives(setting))
      return "the run file " + name + " gives " + SettingName(setting) + ", and so does " + option +
             "; give each setting in one place";
  }
  return {};
}

std::string BatchCommand(const TRunSchedule& schedule, std::uint32_t ticks) {
  std::string command = "tomvelar-batch --ticks " + std::to_string(ticks);
  // Quoting RUN keeps the shell from expanding the rows. FormatRunFile ends with a line end, so
  // the closing RUN stands on a line of its own, as a here-document requires.
  if (!schedule.Changes.empty())
    return command + " --schedule - <<'RUN'\n" + FormatRunFile(schedule) + "RUN";
  const TRunSchedule defaults;
  for (TRunSetting setting : kRunSettings) {
    // The drawing area only where it is not the window's, which every run
    // has unless told otherwise.
    const bool area = setting == TRunSetting::Width || setting == TRunSetting::Height;
    if (!schedule.Given[static_cast<std::size_t>(setting)] ||
        (area && schedule.StartValue(setting) == defaults.StartValue(setting)))
      continue;
    for (const std::string& word :
         {OptionOfSetting(setting), platform::ShortestDotDecimal(schedule.StartValue(setting))})
      command.append(1, ' ').append(word);
  }
  return command;
}
