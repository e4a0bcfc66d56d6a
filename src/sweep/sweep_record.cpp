/*
 * Turns the state of a sweep into a small text of key and value lines, and reads such text back
 * with checks. FormatSweepRecord and ParseSweepRecord are the two halves and must change together:
 * they share the first line, the key names and the escaping. Writing checks the place, creates the
 * output file, streams the text and commits it. Reading goes from ReadSweepRecord through
 * FindSweepRecord to the parser, and keeps apart a file that cannot be read, a file that holds no
 * record and no file at all.
 */
#include "sweep_record.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <ctime>

#include "checksum.h"
#include "file_input.h"
#include "output_file.h"
#include "run_file.h"
#include "setting_values.h"

namespace {

// Compared whole with the first line read, so a change to this text makes records already on disk
// unreadable.
constexpr std::string_view kFirstLine = "# tomvelar-batch sweep record";

// Keeps a value on one line, since a raw line break in it would start a new key. The backslash is
// doubled so that reading is unambiguous: a backslash followed by the letter n becomes two
// backslashes and n, which Unescaped does not take for a line break.
std::string Escaped(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else {
      out += c;
    }
  }
  return out;
}

// Undoes Escaped, and gives nothing for text that Escaped cannot have written: a backslash at the
// very end or one before a letter other than n or r.
std::optional<std::string> Unescaped(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out += text[i];
      continue;
    }
    // Steps onto the character after the backslash; the loop's own increment then passes it.
    if (++i == text.size()) return std::nullopt;
    switch (text[i]) {
      case '\\':
        out += '\\';
        break;
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      default:
        return std::nullopt;
    }
  }
  return out;
}

// Takes a whole unsigned decimal number or nothing. The end pointer check refuses "40x",
// from_chars itself refuses a sign or a leading space, and a number beyond 64 bits comes back as
// an error.
std::optional<std::uint64_t> Count(std::string_view text) {
  std::uint64_t value = 0;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

const char* TomvelarVersion() { return TOMVELAR_VERSION; }

std::string ThisProgram() { return std::string("tomvelar-batch ") + TomvelarVersion(); }

std::string VersionText(std::string_view program) {
  return std::string(program) + ' ' + TomvelarVersion() +
         "\nCopyright (c) 2026-2027 The Tomvelar developers\n"
         "License MIT: <https://opensource.org/license/mit>\n"
         "This is free software: you are free to change and redistribute it.\n"
         "There is NO WARRANTY, to the extent permitted by law.\n";
}

std::string UtcNow() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

std::string SweepRecordPath(const std::string& out) { return NameBeside(out, "", ".sweep"); }

// Each piece begins with the line break that ends the one before, and the last break is added at
// the return; the parser refuses text without it. Program and Started are written unescaped, so
// they must hold no line break.
std::string FormatSweepRecord(const TSweepRecord& record) {
  std::string text(kFirstLine);
  text += "\nprogram " + record.Program;
  text += "\nstarted " + record.Started;
  text += "\nruns " + std::to_string(record.Runs);
  text += "\ndone " + std::to_string(record.Done);
  text += "\nout_bytes " + std::to_string(record.OutBytes);
  text += "\nout_xxh3 " + TChecksum::Text(record.OutHash);
  text += "\ncells_bytes " + std::to_string(record.CellsBytes);
  text += "\ncells_xxh3 " + TChecksum::Text(record.CellsHash);
  for (const std::string& arg : record.Args) text += "\narg " + Escaped(arg);
  if (record.ScheduleHash) {
    text += "\nschedule_setup " + Escaped(record.ScheduleSetup);
    text += "\nschedule_xxh3 " + TChecksum::Text(*record.ScheduleHash);
  }
  return text + "\n";
}

// Reads line by line, then checks that the required keys were there. Keys may come in any order; a
// repeated key overwrites the earlier value, except arg, which appends.
TResult<TSweepRecord> ParseSweepRecord(std::string_view text) {
  using TRead = TResult<TSweepRecord>;
  if (text.size() > kMostRecordBytes)
    return TRead::Refused("it has " + std::to_string(text.size()) + " bytes, more than a record (" +
                          std::to_string(kMostRecordBytes) + ") can have");
  TSweepRecord record;
  std::size_t lineNumber = 0;
  // The next line without its break; false at the end.
  const auto next = [&text, &lineNumber](std::string_view& line) {
    // The text shrinks as lines are taken, so "a\nb\n" gives "a", "b" and then the end, without an
    // empty third line.
    if (text.empty()) return false;
    const std::size_t end = std::min(text.find('\n'), text.size());
    line = text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
    ++lineNumber;
    return true;
  };
  std::string_view line;
  // Must come before the look at the last character, which an empty view does not have.
  if (text.empty()) return TRead::Refused("it is empty");
  // Every line of a record ends with a line break: one cut short lost the rest.
  if (text.back() != '\n') return TRead::Refused("it is cut short: its last line has no end");
  if (!next(line) || line != kFirstLine) {
    return TRead::Refused("it does not start with \"" + std::string(kFirstLine) + "\"");
  }
  // Pointers and key names pair up by index, so both arrays of a pair need the same order. In
  // `seen` the counts come first, then the hashes: out_xxh3 is entry 4.
  std::uint64_t* const counts[] = {&record.Runs, &record.Done, &record.OutBytes,
                                   &record.CellsBytes};
  const char* const countKeys[] = {"runs", "done", "out_bytes", "cells_bytes"};
  std::uint64_t* const hashes[] = {&record.OutHash, &record.CellsHash};
  const char* const hashKeys[] = {"out_xxh3", "cells_xxh3"};
  bool seen[std::size(counts) + std::size(hashes)] = {};
  std::optional<std::uint64_t> scheduleHash;
  bool scheduleSetup = false;
  while (next(line)) {
    const auto bad = [&] {
      return TRead::Refused("line " + std::to_string(lineNumber) + " " + Quoted(line) +
                            " cannot be read");
    };
    if (line.size() > kMostRecordLine)
      return TRead::Refused("line " + std::to_string(lineNumber) + " has " +
                            std::to_string(line.size()) + " bytes, more than a record's line (" +
                            std::to_string(kMostRecordLine) + ") can have");
    // Splits at the first space only, so a value may hold spaces. A line without a space is all
    // key with an empty value: "arg" alone is an empty argument, while "runs" alone is refused by
    // Count.
    const auto space = line.find(' ');
    const std::string_view key = line.substr(0, space);
    const std::string_view value =
        space == std::string_view::npos ? std::string_view() : line.substr(space + 1);
    if (key == "program") {
      record.Program = value;
    } else if (key == "started") {
      record.Started = value;
    } else if (key == "arg" || key == "schedule_setup") {
      const auto unescaped = Unescaped(value);
      if (!unescaped) return bad();
      if (key == "arg") {
        record.Args.push_back(*unescaped);
      } else {
        record.ScheduleSetup = *unescaped;
        scheduleSetup = true;
      }
    } else if (key == "schedule_xxh3") {
      scheduleHash = TChecksum::FromText(value);
      if (!scheduleHash) return bad();
    } else {
      // A key that matches neither table falls through both loops and is ignored.
      for (std::size_t i = 0; i < std::size(counts); ++i) {
        if (key != countKeys[i]) continue;
        const auto count = Count(value);
        if (!count) return bad();
        *counts[i] = *count;
        seen[i] = true;
      }
      for (std::size_t i = 0; i < std::size(hashes); ++i) {
        if (key != hashKeys[i]) continue;
        const auto hash = TChecksum::FromText(value);
        if (!hash) return bad();
        *hashes[i] = *hash;
        seen[std::size(counts) + i] = true;
      }
    }
  }
  // Without this, a missing count would pass as 0. Entry 5, for example, is past the four counts
  // and so names hashKeys[1], cells_xxh3.
  for (std::size_t i = 0; i < std::size(seen); ++i) {
    if (!seen[i]) {
      const char* key = i < std::size(counts) ? countKeys[i] : hashKeys[i - std::size(counts)];
      return TRead::Refused(std::string("it has no line \"") + key + "\"");
    }
  }
  if (scheduleSetup != scheduleHash.has_value())
    return TRead::Refused(
        "it has one of the lines \"schedule_setup\" and \"schedule_xxh3\" without the other");
  record.ScheduleHash = scheduleHash;
  // Done may equal Runs, as in a finished sweep, but not exceed it.
  if (record.Program.empty() || record.Done > record.Runs) {
    return TRead::Refused("its program or its count of runs done is wrong");
  }
  return {std::move(record), {}};
}

TOutcome CheckRecordPlace(const std::string& path) {
  // A record is a regular file: anything else in its place (a pipe would
  // take the record and block) is refused.
  struct stat info;
  // A path that stat cannot look up passes, so a first record can be written where no file is yet.
  if (stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
    return TOutcome::Refused("cannot keep the sweep's record: " +
                             CheckReadable(path, TReadable::RegularFile).Message);
  return Done();
}

TOutcome WriteSweepRecord(const std::string& path, const TSweepRecord& record) {
  if (TOutcome place = CheckRecordPlace(path); !place) return place;
  auto file = TOutputFile::Create(path);
  if (!file) return {std::nullopt, file.Message, file.Why};
  (*file.Value)->CommitDurably();
  (*file.Value)->Stream() << FormatSweepRecord(record);
  return (*file.Value)->Commit();
}

// Fails only when reading fails. Text that does not parse is still a successful result, with its
// reason in NotARecord, so callers can tell the two apart.
TResult<TFoundRecord> FindSweepRecord(const std::string& path) {
  // A file too large for a record is no record, not a file that cannot be read.
  struct stat info;
  if (stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
      static_cast<std::uint64_t>(info.st_size) > kMostRecordBytes)
    return {TFoundRecord{std::nullopt, "it has " + std::to_string(info.st_size) +
                                           " bytes, more than a record (" +
                                           std::to_string(kMostRecordBytes) + ") can have"},
            {}};
  // Two layers: the outer one fails when the file cannot be read, the inner one is empty when
  // there is no file.
  const TResult<std::optional<std::string>> text = ReadSmallFile(path, kMostRecordBytes);
  if (!text) return {std::nullopt, "cannot read the sweep record: " + text.Message, text.Why};
  if (!*text.Value) return {TFoundRecord{}, {}};  // no record
  TResult<TSweepRecord> record = ParseSweepRecord(**text.Value);
  if (!record) return {TFoundRecord{std::nullopt, record.Message}, {}};
  return {TFoundRecord{std::move(record.Value), {}}, {}};
}

TResult<std::optional<TSweepRecord>> ReadSweepRecord(const std::string& path) {
  using TRead = TResult<std::optional<TSweepRecord>>;
  TResult<TFoundRecord> found = FindSweepRecord(path);
  if (!found) return {std::nullopt, found.Message, found.Why};
  // An empty NotARecord covers both a record and no file; the return below passes on whichever it
  // was.
  if (!found.Value->NotARecord.empty())
    return TRead::Refused(Quoted(path) + " is not a sweep record: " + found.Value->NotARecord);
  return {std::move(found.Value->Record), {}};
}
