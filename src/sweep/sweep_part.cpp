#include "sweep_part.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstring>
#include <fstream>
#include <limits>
#include <span>

#include "batch_csv.h"
#include "checksum.h"
#include "measures.h"
#include "run_csv.h"
#include "setting_values.h"
#include "text.h"

namespace {

std::string Count(std::uint64_t n) { return std::to_string(n); }

// The run and the settings a sweep goes through.
constexpr std::size_t kSweepFields = 1 + kSweptSettings.size();
// The fields of a row after the sweep's: a market's, a summary's and an
// outcome's (its ticks, whether and where it settled, the measures over the
// cycle, the survivors).
constexpr std::size_t kMarketFields = 6;
constexpr std::size_t kSummaryFields = 1 + kMeasureCount;
constexpr std::size_t kOutcomeFields = 4 + kCycleMeasureColumns + 1;
// The most fields a row of a sweep has.
constexpr std::size_t kMostFields =
    kSweepFields + std::max({kMarketFields, kSummaryFields, kOutcomeFields});

std::optional<std::uint64_t> Number(std::string_view text) {
  std::uint64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// A row cut into its fields (at most kMostFields + 1 of them are told apart).
struct TFields {
  std::string_view Row;
  std::size_t Starts[kMostFields + 2] = {};
  std::size_t Count = 0;

  explicit TFields(std::string_view row) : Row(row) {
    Starts[Count++] = 0;
    for (std::size_t at = row.find(','); at != std::string_view::npos && Count <= kMostFields;
         at = row.find(',', at + 1))
      Starts[Count++] = at + 1;
    if (Count > kMostFields) Count = kMostFields + 1;  // too many: no sweep has that
  }
  std::string_view Field(std::size_t i) const {
    const std::size_t end = i + 1 < Count ? Starts[i + 1] - 1 : Row.size();
    return Row.substr(Starts[i], end - Starts[i]);
  }
  // The sweep's columns with the comma after them.
  std::string_view Lead() const { return Row.substr(0, Starts[kSweepFields]); }
};

std::string HeaderLine(TTableKind kind) { return SweepHeaderLine(kind); }

// The largest whole numbers the columns of a sweep's rows can hold.
constexpr std::uint64_t kMostTick = INT_MAX;       // ticks are counted in an int
constexpr std::uint64_t kMostMarkets = 65535;      // a count kept in 16 bits
constexpr std::uint64_t kMostSide = kMaxAreaSide;  // a position in the area
constexpr std::uint64_t kMostCellsOfRun = kMaxCells;

// Refuses a field of a sweep's rows that is not as its column holds it.
// Every field is written one way only (a whole number in plain
// digits, a real as AppendCsvField writes it), so a field written otherwise
// ("1e5", "07", "-1", "x") was not written by a sweep.
enum class TFieldForm {
  Count,  // a whole number from 0 to a limit
  Cost,   // a real, 0 or more, or NaN
  Share,  // a real from 0 to 1
};

TOutcome CheckField(std::string_view field, TFieldForm form, std::uint64_t most) {
  if (form == TFieldForm::Count) {
    const auto value = Number(field);
    if (!value || (field.size() > 1 && field.front() == '0'))
      return TOutcome::Refused(Quoted(field) + " is not a whole number as a sweep writes it");
    if (*value > most) return TOutcome::Refused(Quoted(field) + " is above " + Count(most));
    return Done();
  }
  if (form == TFieldForm::Cost && field == "NaN") return Done();
  const auto value = platform::TryParseDotDecimal(field);
  std::string written;
  if (value) AppendCsvField(written, *value);
  if (!value || written != field)
    return TOutcome::Refused(Quoted(field) + " is not a number as a sweep writes it");
  if (*value < 0 || (form == TFieldForm::Share && *value > 1))
    return TOutcome::Refused(Quoted(field) + " is outside " +
                             (form == TFieldForm::Share ? "0 to 1" : "0 or more"));
  return Done();
}

// How a merge checks the fields of a measure with those values.
struct TFieldShape {
  TFieldForm Form;
  std::uint64_t Most;
};
constexpr TFieldShape FieldShapeOf(TMeasureRange range) {
  switch (range) {
    case TMeasureRange::Markets:
      return {TFieldForm::Count, kMostMarkets};
    case TMeasureRange::Share:
      return {TFieldForm::Share, 0};
    case TMeasureRange::Cost:
      return {TFieldForm::Cost, 0};
  }
  return {TFieldForm::Cost, 0};
}

// Refuses a row whose fields after the sweep's are not as a sweep writes
// them, naming the column. `markets` bounds the market index.
TOutcome CheckValues(const TFields& fields, bool summary, std::uint64_t markets) {
  struct TColumn {
    const char* Name;
    TFieldForm Form;
    std::uint64_t Most;
  };
  static constexpr TColumn kMarketColumns[kMarketFields] = {
      {"tick", TFieldForm::Count, kMostTick},        {"market", TFieldForm::Count, kMostMarkets},
      {"x", TFieldForm::Count, kMostSide},           {"y", TFieldForm::Count, kMostSide},
      {"cells", TFieldForm::Count, kMostCellsOfRun}, {"price", TFieldForm::Cost, 0}};
  if (!summary) {
    for (std::size_t i = 0; i < kMarketFields; ++i) {
      const TColumn& column = kMarketColumns[i];
      const std::uint64_t most = i == 1 ? markets - 1 : column.Most;
      if (TOutcome field = CheckField(fields.Field(kSweepFields + i), column.Form, most); !field)
        return TOutcome::Refused("its " + std::string(column.Name) + " " + field.Message);
    }
    return Done();
  }
  if (TOutcome tick = CheckField(fields.Field(kSweepFields), TFieldForm::Count, kMostTick); !tick)
    return TOutcome::Refused("its tick " + tick.Message);
  const auto field = [&fields](std::size_t k) { return fields.Field(kSweepFields + 1 + k); };
  // A tick without cells has no shares: the measures of the cells are empty together.
  bool noCells = true;
  for (std::size_t k = 0; k < kMeasureCount; ++k)
    if (kMeasureShapes[k].OfCells && !field(k).empty()) noCells = false;
  for (std::size_t k = 0; k < kMeasureCount; ++k) {
    const TMeasureShape& shape = kMeasureShapes[k];
    if (noCells && shape.OfCells) continue;
    const TFieldShape form = FieldShapeOf(shape.Range);
    if (TOutcome taken = CheckField(field(k), form.Form, form.Most); !taken)
      return TOutcome::Refused("its " + std::string(shape.Name) + " " + taken.Message);
  }
  return Done();
}

// Refuses an outcome row whose fields after the sweep's are not as a sweep
// writes them, naming the column; gives the run's ticks.
TResult<std::uint64_t> CheckOutcome(const TFields& fields) {
  using TTicks = TResult<std::uint64_t>;
  const auto field = [&fields](std::size_t i) { return fields.Field(kSweepFields + i); };
  const auto check = [&](std::size_t i, const char* name, TFieldForm form,
                         std::uint64_t most) -> TOutcome {
    if (TOutcome taken = CheckField(field(i), form, most); !taken)
      return TOutcome::Refused("its " + std::string(name) + " " + taken.Message);
    return Done();
  };
  if (TOutcome ticks = check(0, "ticks", TFieldForm::Count, kMostTick); !ticks)
    return TTicks::Refused(ticks.Message);
  const std::uint64_t ticks = *Number(field(0));
  if (field(1) != "0" && field(1) != "1")
    return TTicks::Refused("its settled " + Quoted(field(1)) + " is neither 1 nor 0");
  if (field(1) == "1") {
    for (const auto& [i, name] :
         {std::pair<std::size_t, const char*>{2, "settled_at"}, {3, "period"}})
      if (TOutcome counted = check(i, name, TFieldForm::Count, kMostTick); !counted)
        return TTicks::Refused(counted.Message);
    // The cycle was seen whole within the run's ticks.
    if (*Number(field(3)) == 0 || *Number(field(2)) + *Number(field(3)) >= ticks)
      return TTicks::Refused("its cycle from tick " + std::string(field(2)) + " every " +
                             std::string(field(3)) + " ticks is not within its " + Count(ticks) +
                             " ticks");
  } else if (!field(2).empty() || !field(3).empty()) {
    return TTicks::Refused("a run that did not settle has no settled_at or period");
  }
  const auto cycleField = [&](std::size_t measure, std::size_t take) {
    return 4 + measure * kCycleTakes.size() + take;
  };
  // Without cells there are no shares and no price: those fields empty together.
  bool noCells = true;
  for (std::size_t k = 0; k < kMeasureCount; ++k)
    for (std::size_t t = 0; t < kCycleTakes.size(); ++t)
      if (kMeasureShapes[k].OfCells && !field(cycleField(k, t)).empty()) noCells = false;
  const auto real = [&](std::size_t i) { return platform::TryParseDotDecimal(field(i)); };
  for (std::size_t k = 0; k < kMeasureCount; ++k) {
    const TMeasureShape& shape = kMeasureShapes[k];
    if (noCells && shape.OfCells) continue;
    for (std::size_t t = 0; t < kCycleTakes.size(); ++t) {
      // A mean of whole numbers is a real one, within the same bounds.
      TFieldShape form = FieldShapeOf(shape.Range);
      if (kCycleTakes[t] == TCycleTake::Mean && form.Form == TFieldForm::Count)
        form = {TFieldForm::Cost, 0};
      if (TOutcome taken = check(cycleField(k, t), CycleColumn(shape, kCycleTakes[t]).c_str(),
                                 form.Form, form.Most);
          !taken)
        return TTicks::Refused(taken.Message);
    }
    const auto least = real(cycleField(k, 0));
    const auto most = real(cycleField(k, 1));
    const auto mean = real(cycleField(k, 2));
    if (least && most && *least > *most)
      return TTicks::Refused("its " + std::string(shape.Name) + "_min is above its _max");
    if (least && most && mean && (*mean < *least || *mean > *most))
      return TTicks::Refused("its " + std::string(shape.Name) +
                             "_mean is outside its _min to _max");
  }
  // Every market with cells at a tick of the cycle survives it.
  const std::size_t survivors = 4 + kCycleMeasureColumns;
  if (TOutcome taken = check(survivors, "survivors", TFieldForm::Count, kMostMarkets); !taken)
    return TTicks::Refused(taken.Message);
  const auto most = real(cycleField(static_cast<std::size_t>(TMeasure::ActiveMarkets), 1));
  if (most && static_cast<double>(*Number(field(survivors))) < *most)
    return TTicks::Refused("its survivors are fewer than its active_markets_max");
  return {ticks, {}};
}

// Refuses the sweep's columns of a row (a run's first) that are not a run of
// a sweep: each setting as its reader takes it and as a sweep writes it.
TOutcome CheckLead(const TFields& fields) {
  for (std::size_t i = 0; i < kSweptSettings.size(); ++i) {
    const TSettingShape& shape = ShapeOf(kSweptSettings[i]);
    const std::string_view field = fields.Field(1 + i);
    TRunSettings settings;
    std::string written;
    if (shape.Read(settings, field))
      AppendSettingValue(written, shape.Setting, shape.Get(settings).Number);
    if (written != field)
      return TOutcome::Refused("its " + std::string(shape.Name) + " " + Quoted(field) +
                               " is not a value of the setting as a sweep writes it");
  }
  return Done();
}

// The rows of one run, checked as they come: rows of the ticks 0, every,
// 2 every, ... and perhaps one more, the run's last tick, between two of those.
// A run whose step is not known yet (`every` 0) takes it from its second tick.
class TRunRows {
 public:
  TRunRows(std::uint64_t run, std::uint64_t perTick, std::string_view lead, std::uint64_t& every)
      : Run(run), PerTick(perTick), Every(every), Lead(lead) {}

  std::uint64_t Index() const { return Run; }
  // Refuses a row that cannot be the run's next one.
  TOutcome Take(const TFields& fields, bool summary) {
    if (fields.Lead() != Lead)
      return TOutcome::Refused("the settings of run " + Count(Run) + " change within it");
    if (TOutcome values = CheckValues(fields, summary, PerTick); !values) return values;
    const std::uint64_t written = Rows / PerTick;
    const std::uint64_t market = Rows % PerTick;
    const auto tickSeen = Number(fields.Field(kSweepFields));
    const auto marketSeen =
        summary ? std::optional<std::uint64_t>(0) : Number(fields.Field(kSweepFields + 1));
    std::uint64_t tick = Tick;
    if (market == 0) {
      if (written == 1 && Every == 0 && tickSeen && *tickSeen > 0) Every = *tickSeen;
      if (written > 0 && Every == 0)
        return TOutcome::Refused("run " + Count(Run) +
                                 " should go on with a tick after tick 0: rows are missing or "
                                 "out of order");
      tick = written * Every;
      // The last tick comes after the one before it, short of the next step.
      const bool last = !Ended && tickSeen && written > 0 && *tickSeen > Tick && *tickSeen < tick;
      if (last) tick = *tickSeen;
      if (Ended || tickSeen != tick || marketSeen != market)
        return TOutcome::Refused("run " + Count(Run) + " should go on with tick " + Count(tick) +
                                 (summary ? "" : ", market 0") +
                                 ": rows are missing or out of order");
      Ended = last;
      Tick = tick;
    } else if (tickSeen != tick || marketSeen != market) {
      return TOutcome::Refused("run " + Count(Run) + " should go on with tick " + Count(tick) +
                               (summary ? "" : ", market " + Count(market)) +
                               ": rows are missing or out of order");
    }
    ++Rows;
    return Done();
  }
  // Refuses a run that is not whole.
  TOutcome End() const {
    if (Rows % PerTick == 0) return Done();
    return TOutcome::Refused("run " + Count(Run) + " stops within tick " + Count(Tick) +
                             ": cut short");
  }
  // The ticks the run went through, as its last rows tell.
  std::uint64_t Ticks() const { return Rows >= PerTick ? Tick + 1 : 0; }

 private:
  std::uint64_t Run;
  std::uint64_t PerTick;
  std::uint64_t& Every;
  std::string Lead;
  std::uint64_t Rows = 0;
  std::uint64_t Tick = 0;  // of the last row
  bool Ended = false;      // the last row was of the run's last tick
};

}  // namespace

std::string SweepHeaderLine(TTableKind kind) {
  std::string header = kind == TTableKind::Outcomes
                           ? OutcomesHeader(SweepColumnsHeader())
                           : TicksHeader(SweepColumnsHeader(), kind == TTableKind::Summary);
  header.pop_back();
  return header;
}

TRowLine ReadRowLine(std::istream& in, std::string& line) {
  line.clear();
  try {
    std::streambuf& buffer = *in.rdbuf();
    for (;;) {
      const auto c = buffer.sbumpc();
      if (std::streambuf::traits_type::eq_int_type(c, std::streambuf::traits_type::eof())) {
        in.setstate(std::ios::eofbit);
        return line.empty() ? TRowLine::End : TRowLine::Cut;
      }
      if (c == '\n') return TRowLine::Line;
      if (line.size() == kMostRowBytes) return TRowLine::TooLong;
      line += std::streambuf::traits_type::to_char_type(c);
    }
  } catch (const std::exception&) {
    in.setstate(std::ios::badbit);
    return TRowLine::Failed;
  }
}

std::optional<std::uint64_t> RunOfRow(std::string_view row) {
  return Number(row.substr(0, row.find(',')));
}

TPartRows ReadPartRows(std::istream& in, const TSweep* sweep, std::vector<std::string>* leads,
                       int every) {
  TPartRows rows;
  rows.Every = static_cast<std::uint64_t>(std::max(every, 0));
  TChecksum hash;
  std::string line;
  std::uint64_t lineNumber = 0;
  const auto fault = [&rows, &lineNumber](const std::string& why) {
    rows.Fault = "line " + Count(lineNumber) + ": " + why;
    return rows;
  };
  // Reads a line; false at the end. A last line without its break is cut
  // short; a line longer than any row stops the reading.
  bool cut = false;
  bool tooLong = false;
  const auto next = [&] {
    const TRowLine got = ReadRowLine(in, line);
    if (got == TRowLine::End || got == TRowLine::Failed) return false;
    ++lineNumber;
    cut = got == TRowLine::Cut;
    tooLong = got == TRowLine::TooLong;
    rows.Bytes += line.size() + (cut ? 0 : 1);
    hash.Add(line);
    if (!cut) hash.Add("\n");
    return true;
  };

  if (!next()) {
    rows.Fault = in.bad() ? "it cannot be read" : "it is empty";
    return rows;
  }
  if (tooLong)
    return fault("longer than " + Count(kMostRowBytes) + " bytes; no line of a sweep is that long");
  if (cut) return fault("it ends within its first line: cut short");
  rows.Header = line;
  if (line == HeaderLine(TTableKind::Summary)) {
    rows.Kind = TTableKind::Summary;
  } else if (line == HeaderLine(TTableKind::Outcomes)) {
    rows.Kind = TTableKind::Outcomes;
  } else if (line != HeaderLine(TTableKind::Markets)) {
    return fault("it does not start with the header of a sweep's rows (" +
                 HeaderLine(TTableKind::Markets) + ", with --summary " +
                 HeaderLine(TTableKind::Summary) + ", or with --outcomes " +
                 HeaderLine(TTableKind::Outcomes) + ")");
  }
  const bool summary = rows.Kind == TTableKind::Summary;
  const bool outcomes = rows.Kind == TTableKind::Outcomes;
  const std::size_t fields = TFields(line).Count;

  std::optional<TRunRows> run;
  const auto endRun = [&]() -> TOutcome {
    if (!run) return Done();
    if (TOutcome whole = run->End(); !whole) return whole;
    const std::uint64_t ticks = run->Ticks();
    if (rows.Runs.Count == 1 || ticks < rows.FewestTicks) {
      rows.FewestTicks = ticks;
      rows.ShortRun = run->Index();
    }
    rows.MostTicks = std::max(rows.MostTicks, ticks);
    return Done();
  };
  TPartRuns& runs = rows.Runs;
  // Every run a sweep writes is one of at most 2^64 - 1 (the count of runs
  // fits in 64 bits): a run number past that, or a step that would pass it,
  // is no shard's.
  constexpr std::uint64_t kMostRun = std::numeric_limits<std::uint64_t>::max() - 1;
  while (next()) {
    if (tooLong)
      return fault("longer than " + Count(kMostRowBytes) +
                   " bytes; no line of a sweep is that long");
    if (cut) return fault("it ends within a line: cut short");
    const TFields row(line);
    if (row.Count != fields)
      return fault("it has " + Count(row.Count) + " fields, the header " + Count(fields));
    const auto index = Number(row.Field(0));
    if (!index) return fault("its run " + Quoted(row.Field(0)) + " is not a number");
    if (outcomes && runs.Count > 0 && *index == runs.Last())
      return fault("run " + Count(*index) + " has a second outcome row");
    if (outcomes || !run || *index != run->Index()) {
      if (TOutcome ended = endRun(); !ended) return fault(ended.Message);
      // A shard I/N holds runs I, I+N, I+2N, ... with I below N.
      if (runs.Count == 1 && (*index <= runs.First || *index - runs.First <= runs.First))
        return fault("run " + Count(*index) + " follows run " + Count(runs.First) +
                     ": those are not the first runs of a shard");
      if (runs.Count > 1 && (runs.Last() > kMostRun - runs.Step || *index > kMostRun))
        return fault("run " + Count(*index) + " follows run " + Count(runs.Last()) +
                     ": no sweep has that many runs");
      if (runs.Count > 1 && *index != runs.Last() + runs.Step)
        return fault("run " + Count(*index) + " follows run " + Count(runs.Last()) +
                     ", where run " + Count(runs.Last() + runs.Step) + " belongs");
      if (*index > kMostRun) return fault("run " + Count(*index) + ": no sweep has that many runs");
      if (runs.Count == 0) runs.First = *index;
      if (runs.Count == 1) runs.Step = *index - runs.First;
      ++runs.Count;
      if (sweep) {
        if (*index >= sweep->RunCount() || row.Lead() != SweepColumnsOf(sweep->RunAt(*index)))
          return fault("run " + Count(*index) + " is not that run of the recorded sweep");
      } else if (TOutcome lead = CheckLead(row); !lead) {
        return fault(lead.Message);
      }
      if (leads) leads->emplace_back(row.Lead());
      if (outcomes) {
        // One row per run, its ticks in its ticks column.
        const TResult<std::uint64_t> ticks = CheckOutcome(row);
        if (!ticks) return fault(ticks.Message);
        if (runs.Count == 1 || *ticks.Value < rows.FewestTicks) {
          rows.FewestTicks = *ticks.Value;
          rows.ShortRun = *index;
        }
        rows.MostTicks = std::max(rows.MostTicks, *ticks.Value);
        continue;
      }
      const auto markets = summary ? std::optional<std::uint64_t>(1) : Number(row.Field(1));
      if (!markets || *markets == 0 || *markets > kMostMarkets)
        return fault("its markets " + Quoted(row.Field(1)) + " are not a count");
      run.emplace(*index, *markets, row.Lead(), rows.Every);
    }
    if (TOutcome taken = run->Take(row, summary); !taken) return fault(taken.Message);
  }
  if (in.bad()) return fault("it cannot be read further");
  if (TOutcome ended = endRun(); !ended) return fault(ended.Message);
  rows.Hash = hash.Value();
  return rows;
}

TOutcome CheckShardRows(const TPartRows& rows, const TBatchOptions& options, std::uint64_t runs) {
  if (rows.Header != HeaderLine(TableKindOf(options)))
    return TOutcome::Refused("its first line is not the sweep's");
  const TPartRuns& held = rows.Runs;
  const auto ticks = static_cast<std::uint64_t>(options.Ticks);
  const bool outcomes = TableKindOf(options) == TTableKind::Outcomes;
  // A run of no ticks writes no rows, but its outcome all the same.
  const std::uint64_t expected = ticks > 0 || outcomes ? runs : 0;
  if (held.Count != expected || (held.Count > 0 && held.First != options.Shard.Index) ||
      (held.Count > 1 && held.Step != options.Shard.Count))
    return TOutcome::Refused("it holds " + Count(held.Count) +
                             (held.Count == 1 ? " run" : " runs") + " of the sweep, its record " +
                             Count(expected) + (expected == 1 ? " run" : " runs"));
  // A run until it settled holds as many ticks as it took, at most the record's.
  const bool early = options.UntilSettled;
  if (held.Count > 0 &&
      (early ? rows.MostTicks > ticks : rows.FewestTicks != ticks || rows.MostTicks != ticks))
    return TOutcome::Refused("its runs hold " + Count(rows.FewestTicks) + " to " +
                             Count(rows.MostTicks) + " ticks, its record " +
                             (early ? "at most " : "") + Count(ticks));
  return Done();
}

std::optional<TShard> TSweepPart::Shard() const {
  if (!Options) return std::nullopt;
  return Options->Shard;
}

namespace {

std::string Unfinished(const TSweepRecord& record) {
  return "its shard stopped after " + Count(record.Done) + " of " + Count(record.Runs) +
         " runs; the same command with --resume goes on from there";
}

// Refuses a part whose rows are not what its record says its shard wrote.
TOutcome CheckAgainstRecord(const TSweepPart& part) {
  const std::string name = Quoted(part.Path);
  const TSweepRecord& record = *part.Record;
  const TBatchOptions& options = *part.Options;
  const TPartRows& rows = part.Rows;
  if (record.Done < record.Runs)
    return TOutcome::Refused(name + " is unfinished: " + Unfinished(record));
  if (part.FileBytes != record.OutBytes)
    return TOutcome::Refused(name + " has " + Count(part.FileBytes) + " bytes, its record " +
                             Count(record.OutBytes) +
                             ": it was changed or cut after its shard wrote it");
  if (!rows.Fault.empty()) return Done();  // said already
  if (rows.Hash != record.OutHash)
    return TOutcome::Refused(name +
                             ": the hash of its bytes differs from its record's: it was changed "
                             "after its shard wrote it");
  const std::uint64_t runs = options.Shard.Size(options.Sweep.RunCount());
  if (!options.SweepColumns || runs != record.Runs)
    return TOutcome::Refused(name + " is not what its record's arguments write");
  if (TOutcome shard = CheckShardRows(rows, options, runs); !shard)
    return TOutcome::Refused(name + ": " + shard.Message);
  return Done();
}

}  // namespace

TSweepPart ReadSweepPart(const std::string& path, const TBatchOptions* sweep) {
  TSweepPart part;
  part.Path = path;
  const std::string name = Quoted(path);
  TResult<std::optional<TSweepRecord>> record = ReadSweepRecord(SweepRecordPath(path));
  if (!record) {
    part.Faults.push_back(name + ": " + record.Message);
    return part;
  }
  part.Record = std::move(*record.Value);
  if (part.Record) {
    TBatchArgs args = ParseRecordedArgs(*part.Record);
    if (!args.Value) {
      part.Faults.push_back(name + ": the arguments in its record cannot be read (" + args.Message +
                            ")");
      return part;
    }
    part.Options = std::move(args.Value);
  }

  // A part is read twice, to check it and to merge it: a pipe would give
  // nothing the second time (or wait for a writer for ever).
  struct stat info;
  if (stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
    part.Faults.push_back(name + (S_ISDIR(info.st_mode)
                                      ? " names a directory, not a file"
                                      : " is no regular file; a pipe or device cannot be merged"));
    return part;
  }
  // Parts are read through once: a large buffer, one line in memory.
  std::vector<char> buffer(1 << 20);
  std::ifstream in;
  in.rdbuf()->pubsetbuf(buffer.data(), static_cast<std::streamsize>(buffer.size()));
  in.open(path, std::ios::binary);
  if (!in) {
    const int reason = errno;
    part.Faults.push_back(part.Record && part.Record->Done < part.Record->Runs
                              ? name + " is missing: " + Unfinished(*part.Record)
                              : "cannot read " + name + ": " + std::strerror(reason));
    return part;
  }
  if (stat(path.c_str(), &info) == 0) part.FileBytes = static_cast<std::uint64_t>(info.st_size);
  const TSweep* against = part.Options ? &part.Options->Sweep : sweep ? &sweep->Sweep : nullptr;
  part.Rows = ReadPartRows(in, against, against ? nullptr : &part.Leads,
                           part.Options ? part.Options->Every
                           : sweep      ? sweep->Every
                                        : 0);
  if (!part.Rows.Fault.empty()) part.Faults.push_back(name + ", " + part.Rows.Fault);
  if (part.Record)
    if (TOutcome recorded = CheckAgainstRecord(part); !recorded)
      part.Faults.push_back(std::move(recorded.Message));
  return part;
}
