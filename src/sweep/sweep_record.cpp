#include "sweep_record.h"

#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <ctime>
#include <sstream>

#include "file_input.h"
#include "output_file.h"
#include "run_file.h"
#include "setting_values.h"

namespace {

constexpr std::string_view kFirstLine = "# tomvelar-batch sweep record";

// The most a record can hold: a command line's arguments (a few megabytes)
// and the largest run file as Save run writes it (under 64 bytes a row).
constexpr std::size_t kMostRecordBytes = (std::size_t{64} << 20) + 64 * kMostRunFileRows;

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

std::optional<std::string> Unescaped(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out += text[i];
      continue;
    }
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

std::optional<std::uint64_t> Count(std::string_view text) {
  std::uint64_t value = 0;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

const char* TomvelarVersion() { return TOMVELAR_VERSION; }

std::string ThisProgram() { return std::string("tomvelar-batch ") + TomvelarVersion(); }

std::string UtcNow() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

std::string SweepRecordPath(const std::string& out) { return NameBeside(out, "", ".sweep"); }

std::string FormatSweepRecord(const TSweepRecord& record) {
  std::string text(kFirstLine);
  text += "\nprogram " + record.Program;
  text += "\nstarted " + record.Started;
  text += "\nruns " + std::to_string(record.Runs);
  text += "\ndone " + std::to_string(record.Done);
  text += "\nout_bytes " + std::to_string(record.OutBytes);
  text += "\ncells_bytes " + std::to_string(record.CellsBytes);
  for (const std::string& arg : record.Args) text += "\narg " + Escaped(arg);
  if (!record.Schedule.empty()) text += "\nschedule " + Escaped(record.Schedule);
  return text + "\n";
}

TResult<TSweepRecord> ParseSweepRecord(std::string_view text) {
  using TRead = TResult<TSweepRecord>;
  TSweepRecord record;
  std::istringstream lines{std::string(text)};
  std::string line;
  if (!std::getline(lines, line) || line != kFirstLine) {
    return TRead::Refused("it does not start with \"" + std::string(kFirstLine) + "\"");
  }
  std::uint64_t* const counts[] = {&record.Runs, &record.Done, &record.OutBytes,
                                   &record.CellsBytes};
  const char* const countKeys[] = {"runs", "done", "out_bytes", "cells_bytes"};
  bool seen[std::size(counts)] = {};
  while (std::getline(lines, line)) {
    const auto space = line.find(' ');
    const std::string key = line.substr(0, space);
    const std::string_view value =
        space == std::string::npos ? std::string_view() : std::string_view(line).substr(space + 1);
    const auto bad = [&] { return TRead::Refused("line " + Quoted(line) + " cannot be read"); };
    if (key == "program") {
      record.Program = value;
    } else if (key == "started") {
      record.Started = value;
    } else if (key == "arg" || key == "schedule") {
      const auto unescaped = Unescaped(value);
      if (!unescaped) return bad();
      if (key == "arg") {
        record.Args.push_back(*unescaped);
      } else {
        record.Schedule = *unescaped;
      }
    } else {
      for (std::size_t i = 0; i < std::size(counts); ++i) {
        if (key != countKeys[i]) continue;
        const auto count = Count(value);
        if (!count) return bad();
        *counts[i] = *count;
        seen[i] = true;
      }
    }
  }
  for (std::size_t i = 0; i < std::size(counts); ++i) {
    if (!seen[i]) {
      return TRead::Refused(std::string("it has no line \"") + countKeys[i] + "\"");
    }
  }
  if (record.Program.empty() || record.Done > record.Runs) {
    return TRead::Refused("its program or its count of runs done is wrong");
  }
  return {std::move(record), {}};
}

bool WriteSweepRecord(const std::string& path, const TSweepRecord& record, std::string& error) {
  // A record is a regular file: anything else in its place (a pipe would
  // take the record and block) is refused.
  struct stat info;
  if (stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
    error = "cannot keep the sweep's record: " + UnreadableReason(path, TReadable::RegularFile);
    return false;
  }
  const auto file = TOutputFile::Create(path, error);
  if (!file) return false;
  file->CommitDurably();
  file->Stream() << FormatSweepRecord(record);
  return file->Commit(error);
}

TResult<TSweepRecord> ReadSweepRecord(const std::string& path) {
  const TResult<std::string> text = ReadSmallFile(path, kMostRecordBytes);
  if (!text) {
    if (text.Message.empty()) return {};
    return TResult<TSweepRecord>::Refused("cannot read the sweep record: " + text.Message);
  }
  TResult<TSweepRecord> record = ParseSweepRecord(*text.Value);
  if (!record) record.Message = Quoted(path) + " is not a sweep record: " + record.Message;
  return record;
}
