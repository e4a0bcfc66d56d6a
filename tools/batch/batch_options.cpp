/*
 * Turns the words of a command line into checked options for a batch of simulation runs, or into
 * one message saying what is wrong. ParseBatchArgs works in three passes: it collects raw texts by
 * option name, hands each text to its reader, then tests what depends on several options together,
 * such as picture size against cell size. Readers and their helpers report trouble by throwing
 * TBadValue, which ParseBatchArgs catches and prefixes with the option's name. The first problem
 * found ends the parse.
 */
#include "batch_options.h"

#include <charconv>
#include <climits>
#include <functional>
#include <map>

#include "cell.h"
#include "scenario.h"
#include "setup_settings.h"
#include "text.h"

namespace {

// The defaults and option names below are plain text, tied to nothing in the code. ParseBatchArgs
// touches only the options that were given, so the real defaults are the initial values in
// TBatchOptions, and a change there has to be repeated here by hand.
const char* const kUsage = R"(Usage: tomvelar-batch [options]

Runs the simulation without the window and writes what happened as CSV.

Setup and parameters (values marked * may be a comma list or a range
start:stop:step, and the runs cover every combination):
  --markets N*       number of markets (default 10), read like the window's field
  --cell-size C*     cell size in pixels (default 6), read like the window's field
  --scale S*         returns to scale (default 1)
  --travel-rate R*   travel expenses per pixel (default 0.05)
  --prod-cost P*     product costs, a whole number (default 100)
  --seed S*          the generator's starting state, 0 to 4294967295 (default 0,
                     the window's first setup)
  --runs K           repeat each combination with seeds S, S+1, ..., S+K-1
  --ticks T          ticks per run (default 100)
  --width W          drawing area width in pixels (default 404)
  --height H         drawing area height in pixels (default 404)
Numbers use a full stop as decimal separator, whatever the locale. Parameters
take effect as the window's labels show them: 15 significant digits.

Output:
  --out FILE         CSV tick,market,x,y,cells,price (default standard output)
  --summary          instead one row per tick:
                     tick,active_markets,largest_share,hhi,mean_price
  --cells FILE       the grid after the last tick as CSV row,col,market
  --frame FILE.png   the picture after the last tick; in a sweep the name
                     must hold {run}, which becomes the run index
A sweep's rows start with run,markets,cell_size,scale,travel_rate,prod_cost,seed
and come in run order.

Running:
  --jobs J           runs at a time (default: one per core)
  --shard I/N        only runs I, I+N, I+2N, ... (0 <= I < N), to spread one
                     sweep over several processes or machines
  --help             this text

Exit status: 0 done, 1 a run or a file failed, 2 bad arguments.
)";

// A Value option must get a text, after "=" or as the next argument; a Flag is refused if it has
// an "=".
enum class TKind { Value, Flag };

struct TOptionDef {
  const char* Name;
  TKind Kind;
};

// An option needs an entry here and a reader in ParseBatchArgs. With the entry alone it would be
// accepted and have no effect; with the reader alone it would be refused as unknown. Help is
// missing here because ParseBatchArgs handles it before the lookup.
constexpr TOptionDef kOptions[] = {
    {"--markets", TKind::Value},     {"--cell-size", TKind::Value}, {"--scale", TKind::Value},
    {"--travel-rate", TKind::Value}, {"--prod-cost", TKind::Value}, {"--seed", TKind::Value},
    {"--runs", TKind::Value},        {"--ticks", TKind::Value},     {"--width", TKind::Value},
    {"--height", TKind::Value},      {"--out", TKind::Value},       {"--summary", TKind::Flag},
    {"--cells", TKind::Value},       {"--frame", TKind::Value},     {"--jobs", TKind::Value},
    {"--shard", TKind::Value},
};

// Names must match in full, so a shortened option gives nullptr and is reported as unknown.
const TOptionDef* FindOption(std::string_view name) {
  for (const TOptionDef& def : kOptions)
    if (name == def.Name) return &def;
  return nullptr;
}

// Thrown while reading one option; carries the message without the option's name.
struct TBadValue {
  std::string Message;
};

// Both bounds are allowed values. For --runs 0 the bounds are 1 and INT_MAX, so this throws "0 is
// outside 1 to 2147483647", and the caller puts "--runs: " in front.
int WholeNumber(const std::string& text, int min, int max) {
  const auto value = platform::TryStrToInt(text);
  if (!value) throw TBadValue{"\"" + text + "\" is not a whole number"};
  if (*value < min || *value > max)
    throw TBadValue{platform::IntToStr(*value) + " is outside " + platform::IntToStr(min) + " to " +
                    platform::IntToStr(max)};
  return *value;
}

// Turns the error text of ExpandNumbers into a TBadValue, so that readers need no error handling
// of their own.
std::vector<double> Numbers(const std::string& text) {
  std::string error;
  auto values = ExpandNumbers(text, error);
  if (!values) throw TBadValue{error};
  return *values;
}

// Callers pass the limits of the type they later cast to, which is what keeps those casts from
// changing a value.
std::vector<long long> WholeNumbers(const std::string& text, long long min, long long max) {
  std::string error;
  auto values = ExpandWholeNumbers(text, min, max, error);
  if (!values) throw TBadValue{error};
  return *values;
}

// Market counts and cell sizes keep the text of a listed item, so that the
// setup reads exactly what was typed; ranges give plain decimals.
std::vector<std::string> SetupTexts(const std::string& text) {
  // For "10,2:6:2" the first item is kept as the text "10" and the range is expanded to "2", "4"
  // and "6". An empty item, as after the comma in "5,", is kept too and left for the setup check
  // to judge.
  std::vector<std::string> texts;
  std::size_t begin = 0;
  for (;;) {
    const std::size_t comma = text.find(',', begin);
    // After the last comma, comma is npos; the count is then larger than what remains, and substr
    // stops at the end of the text.
    const std::string item = text.substr(begin, comma - begin);
    if (item.find(':') == std::string::npos) {
      texts.push_back(item);
    } else {
      for (long long value : WholeNumbers(item, INT_MIN, INT_MAX))
        texts.push_back(platform::IntToStr(value));
    }
    // Tested after each item, so a long list stops early; exactly kMaxSweepValues texts still
    // pass.
    if (texts.size() > kMaxSweepValues) throw TBadValue{"too many values"};
    if (comma == std::string::npos) return texts;
    begin = comma + 1;
  }
}

// Each value as a setup would take it from its edit field, with the same
// messages; `other` is a valid text for the other field.
std::vector<TSetupValue> SetupValues(const std::string& text, bool isMarkets,
                                     std::vector<std::string>& notes, const std::string& option) {
  std::vector<TSetupValue> values;
  for (std::string& item : SetupTexts(text)) {
    // The fixed "1" fills the field that is not being read, so a message can only concern this
    // item.
    const TSetupCheck check =
        isMarkets ? CheckSetupSettings(item, "1") : CheckSetupSettings("1", item);
    if (!check.Settings) throw TBadValue{check.Message};
    // A message that comes with settings does not stop the parse. It is kept as a note, and the
    // option's name is added here because ParseBatchArgs prefixes errors only.
    if (!check.Message.empty()) notes.push_back(option + ": " + check.Message);
    const std::uint16_t stored = isMarkets ? check.Settings->MarketCount : check.Settings->CellSize;
    values.push_back({std::move(item), stored});
  }
  return values;
}

// Passes each number through LabelledValue, so that a run uses the value the window's label would
// show and not the longer one typed.
std::vector<double> LabelledValues(const std::string& text) {
  std::vector<double> values = Numbers(text);
  for (double& value : values) value = LabelledValue(value);
  return values;
}

TShard ShardOf(const std::string& text) {
  const auto slash = text.find('/');
  // Succeeds only if the digits fill the whole stretch: from_chars takes no plus sign or leading
  // space, and no minus for an unsigned type. In "1/2/3" the second number stops at the next slash
  // and is refused.
  const auto number = [&text](std::size_t begin, std::size_t end, std::uint64_t& value) {
    const char* first = text.data() + begin;
    const char* last = text.data() + end;
    auto [ptr, ec] = std::from_chars(first, last, value);
    return first != last && ec == std::errc() && ptr == last;
  };
  TShard shard;
  if (slash == std::string::npos || !number(0, slash, shard.Index) ||
      !number(slash + 1, text.size(), shard.Count))
    throw TBadValue{"\"" + text + "\" is not I/N with whole numbers I and N"};
  // Indexes count from zero, so 0/4 to 3/4 are valid and 4/4 is not.
  if (shard.Count == 0 || shard.Index >= shard.Count)
    throw TBadValue{"\"" + text + "\" needs N of at least 1 and I from 0 to N-1"};
  return shard;
}

// An empty text gets here from "--out=" or from an empty argument after the option.
std::string NonEmpty(const std::string& text) {
  if (text.empty()) throw TBadValue{"needs a file name"};
  return text;
}

}  // namespace

const char* BatchUsage() { return kUsage; }

std::string FramePathFor(const std::string& pattern, std::uint64_t runIndex) {
  std::string path = pattern;
  const std::string index = std::to_string(runIndex);
  // Replaces each {run}, so "a{run}-{run}.png" with index 12 becomes "a12-12.png". The search
  // resumes behind the inserted digits; a pattern without {run} comes back unchanged.
  for (auto at = path.find("{run}"); at != std::string::npos; at = path.find("{run}", at)) {
    path.replace(at, 5, index);
    at += index.size();
  }
  return path;
}

// Options is filled in only at the very end, so a result with Help or Error set carries none.
TBatchArgs ParseBatchArgs(const std::vector<std::string>& args) {
  TBatchArgs result;
  std::map<std::string, std::string> given;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Help ends the parse at once, whatever follows it, but a mistake further left has already
    // returned its error.
    if (arg == "--help" || arg == "-h") {
      result.Help = true;
      return result;
    }
    const auto equals = arg.find('=');
    const std::string name = arg.substr(0, equals);
    const TOptionDef* def = arg.starts_with("--") ? FindOption(name) : nullptr;
    if (!def) {
      result.Error =
          arg.starts_with("-") ? name + ": unknown option" : "\"" + arg + "\": unexpected argument";
      return result;
    }
    // The name is compared without its value, so "--seed=1 --seed 2" counts as a repeat.
    if (given.contains(name)) {
      result.Error = name + ": given more than once";
      return result;
    }
    std::string value;
    if (def->Kind == TKind::Flag) {
      if (equals != std::string::npos) {
        result.Error = name + ": takes no value";
        return result;
      }
    } else if (equals != std::string::npos) {
      // Only the first "=" separates, so "--out=a=b.csv" names the file "a=b.csv".
      value = arg.substr(equals + 1);
    } else if (i + 1 < args.size() && !args[i + 1].starts_with("--")) {
      // A value never starts with "--" (--out=--odd-name still can): this is
      // the next option, and the value was forgotten.
      value = args[++i];
    } else {
      result.Error = name + ": needs a value";
      return result;
    }
    given[name] = value;
  }

  TBatchOptions options;
  // Readers in the order errors are reported; each sees only its own text.
  const std::pair<const char*, std::function<void(const std::string&)>> readers[] = {
      {"--markets",
       [&](const std::string& v) {
         options.Sweep.Markets = SetupValues(v, true, options.Notes, "--markets");
       }},
      {"--cell-size",
       [&](const std::string& v) {
         options.Sweep.CellSizes = SetupValues(v, false, options.Notes, "--cell-size");
       }},
      {"--scale", [&](const std::string& v) { options.Sweep.Scales = LabelledValues(v); }},
      {"--travel-rate",
       [&](const std::string& v) { options.Sweep.TravelRates = LabelledValues(v); }},
      {"--prod-cost",
       [&](const std::string& v) {
         // The loop appends, so without this the list's initial contents would be swept along with
         // the given costs.
         options.Sweep.ProdCosts.clear();
         for (long long cost : WholeNumbers(v, INT_MIN, INT_MAX))
           options.Sweep.ProdCosts.push_back(static_cast<int>(cost));
       }},
      {"--seed",
       [&](const std::string& v) {
         options.Sweep.Seeds.clear();
         for (long long seed : WholeNumbers(v, 0, UINT32_MAX))
           options.Sweep.Seeds.push_back(static_cast<std::uint32_t>(seed));
       }},
      {"--runs",
       [&](const std::string& v) {
         options.Sweep.Repeats = static_cast<std::uint32_t>(WholeNumber(v, 1, INT_MAX));
       }},
      {"--ticks", [&](const std::string& v) { options.Ticks = WholeNumber(v, 0, INT_MAX); }},
      {"--width", [&](const std::string& v) { options.Width = WholeNumber(v, 1, kMaxAreaSide); }},
      {"--height", [&](const std::string& v) { options.Height = WholeNumber(v, 1, kMaxAreaSide); }},
      {"--out", [&](const std::string& v) { options.Out = NonEmpty(v); }},
      {"--summary", [&](const std::string&) { options.Summary = true; }},
      {"--cells", [&](const std::string& v) { options.CellsPath = NonEmpty(v); }},
      {"--frame", [&](const std::string& v) { options.FramePath = NonEmpty(v); }},
      {"--jobs",
       [&](const std::string& v) {
         options.Jobs = static_cast<unsigned>(WholeNumber(v, 1, 1024));
       }},
      {"--shard", [&](const std::string& v) { options.Shard = ShardOf(v); }},
  };
  // Follows the order of the table, not of the command line: with both --seed and --scale bad,
  // --scale is reported.
  for (const auto& [name, read] : readers) {
    const auto it = given.find(name);
    if (it == given.end()) continue;
    try {
      read(it->second);
    } catch (const TBadValue& bad) {
      result.Error = std::string(name) + ": " + bad.Message;
      return result;
    }
  }

  for (const char* name :
       {"--markets", "--cell-size", "--scale", "--travel-rate", "--prod-cost", "--seed"}) {
    const auto it = given.find(name);
    if (it != given.end() && IsSweepText(it->second)) options.SweepColumns = true;
  }
  // Giving the option is enough, even as --runs 1, so a shard left with a single run still has the
  // columns that identify it.
  if (given.contains("--runs") || given.contains("--shard")) options.SweepColumns = true;

  // Has to wait for the readers, because --width and --height are read after --cell-size. The cast
  // makes the product a long long before it is compared, and one size over the limit refuses the
  // whole sweep.
  for (const TSetupValue& size : options.Sweep.CellSizes) {
    const long long cells = static_cast<long long>(GridCount(options.Width, size.Stored)) *
                            GridCount(options.Height, size.Stored);
    if (cells > kMaxCells) {
      result.Error = "--cell-size: " + std::to_string(size.Stored) + " on " +
                     std::to_string(options.Width) + " x " + std::to_string(options.Height) +
                     " pixels gives " + std::to_string(cells) + " cells, more than " +
                     std::to_string(kMaxCells) + " per run";
      return result;
    }
  }

  // Zero is how RunCount reports a number of combinations too large to hold.
  const std::uint64_t runs = options.Sweep.RunCount();
  if (runs == 0) {
    result.Error = "the sweep has more runs than can be counted; narrow its lists or ranges";
    return result;
  }
  // Without {run} each run would write to the same path. The count is that of the whole sweep, so
  // a shard needs the placeholder too.
  if (!options.FramePath.empty() && runs > 1 &&
      options.FramePath.find("{run}") == std::string::npos) {
    result.Error = "--frame: a sweep of " + std::to_string(runs) +
                   " runs writes one picture per run; put {run} in the file name";
    return result;
  }
  // The test for empty keeps two unset paths from counting as the same file.
  if (!options.CellsPath.empty() && options.CellsPath == options.Out) {
    result.Error = "--cells: the same file as --out";
    return result;
  }
  result.Options = std::move(options);
  return result;
}
