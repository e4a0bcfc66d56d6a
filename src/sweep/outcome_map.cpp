/*
 * Turns two swept settings and a number of seeds into a grid of points whose runs can be computed
 * one by one and coloured. TOutcomeMap::Make builds the sweep through the same check the batch
 * runner uses and works out which runs belong to which point; Run then computes a single run, and
 * TMapTally collects the outcomes by run index and averages them over a point's seeds. A tally
 * reads its map through a pointer, so the map must stay in place as long as the tally is used. The
 * same request can also be written as a shell command or as a link value, which ReadMapLink reads
 * back.
 */
#include "outcome_map.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <limits>

#include "batch_csv.h"
#include "run_csv.h"
#include "run_file.h"
#include "run_ticks.h"
#include "sweep.h"
#include "text.h"

namespace {

// The text a setting is given as in the map's sweep: a count as the run
// stores it, any other number in the shortest plain decimal.
std::string ValueText(const TRunSettings& settings, TRunSetting setting) {
  return platform::ShortestDotDecimal(settings.Value(setting));
}

// The axis texts are joined as they were given, not reformatted, so the sweep, the command and the
// link all carry the same range.
std::string RangeText(const TMapAxis& axis) { return axis.From + ":" + axis.To + ":" + axis.Step; }

// The sweep a map stands for, as a request every front end checks alike.
TSweepRequest RequestOf(const TMapRequest& map) {
  TSweepRequest request;
  // Every setting first gets its single base value; the two axes then overwrite theirs with
  // ranges. In the other order the loop would replace the ranges again.
  for (const TSettingShape& shape : kSettingShapes)
    request.Settings[shape.Setting] = ValueText(map.Base, shape.Setting);
  request.Settings[map.X.Setting] = RangeText(map.X);
  request.Settings[map.Y.Setting] = RangeText(map.Y);
  request.Values[TRequestField::Runs] = std::to_string(map.Seeds);
  request.Values[TRequestField::Ticks] = std::to_string(map.Ticks);
  request.Values[TRequestField::UntilSettled] = "";
  // The value selects the outcome table; the map itself makes its rows in memory and opens no file
  // of this name.
  request.Values[TRequestField::Outcomes] = "map.csv";
  return request;
}

std::vector<double> NumbersOf(const std::vector<TSettingValue>& values) {
  std::vector<double> numbers;
  for (const TSettingValue& value : values) numbers.push_back(value.Number);
  return numbers;
}

// Compares exactly, so `value` has to come from the same sweep as the list. A value that is not
// there gives values.size(), which is no valid index.
std::size_t IndexOf(const std::vector<double>& values, double value) {
  return static_cast<std::size_t>(std::find(values.begin(), values.end(), value) - values.begin());
}

const TMapColourName& NameOf(TMapColour colour) {
  for (const TMapColourName& name : kMapColours)
    if (name.Colour == colour) return name;
  return kMapColours.front();
}

}  // namespace

// The seed is left out because each point of a map already repeats its runs over seeds.
bool IsMapAxis(TRunSetting setting) {
  return setting != TRunSetting::Seed && ShapeOf(setting).Swept;
}

TResult<TOutcomeMap> TOutcomeMap::Make(const TMapRequest& request) {
  using TMade = TResult<TOutcomeMap>;
  for (const TMapAxis* axis : {&request.X, &request.Y})
    if (!IsMapAxis(axis->Setting))
      return TMade::Refused(std::string(ShapeOf(axis->Setting).Name) +
                            ": not a setting a map goes over");
  // With one setting on both axes, RequestOf would let the Y range overwrite the X range, so this
  // is refused before the request is built.
  if (request.X.Setting == request.Y.Setting)
    return TMade::Refused("the map's two axes are the same setting, " +
                          std::string(ShapeOf(request.X.Setting).Name));
  TBatchArgs checked = CheckSweepRequest(RequestOf(request), TNaming::Keywords);
  if (!checked.Value) return TMade::Refused(checked.Message);
  // The limit is checked before the tables per point are sized, so an oversized request allocates
  // none of them.
  if (checked.Value->Sweep.RunCount() > kMostMapRuns)
    return TMade::Refused("a map of " + std::to_string(checked.Value->Sweep.RunCount()) +
                          " runs is more than the " + std::to_string(kMostMapRuns) +
                          " a map may have (tomvelar-batch runs a sweep of any size)");
  TOutcomeMap map;
  map.Asked = request;
  map.Sweep = std::move(*checked.Value);
  map.XValues = NumbersOf(map.Sweep.Sweep.Of(request.X.Setting));
  map.YValues = NumbersOf(map.Sweep.Sweep.Of(request.Y.Setting));
  // A point's seeds follow one another, the seed being the sweep's fastest
  // setting; the points come in the sweep's order of the two axes.
  const std::size_t points = map.Columns() * map.Rows();
  map.FirstRuns.resize(points);
  // Points leads from a point's place in the sweep to its place in the grid, FirstRuns from the
  // grid back to the sweep. Both are needed because the sweep, not the request, decides which axis
  // varies faster.
  map.Points.resize(points);
  for (std::size_t point = 0; point < points; ++point) {
    const std::uint64_t first = point * static_cast<std::uint64_t>(request.Seeds);
    const TRunSettings settings = map.SettingsOf(first);
    // Grid places are counted row by row: with 5 columns, column 2 of row 1 is 2 + 1 * 5 = 7.
    const std::size_t at = IndexOf(map.XValues, settings.Value(request.X.Setting)) +
                           IndexOf(map.YValues, settings.Value(request.Y.Setting)) * map.Columns();
    map.Points[point] = static_cast<std::uint32_t>(at);
    map.FirstRuns[at] = first;
  }
  return {std::move(map), {}};
}

// `run` must be below the number of runs. With 3 seeds, run 13 belongs to point 13 / 3 = 4 of the
// sweep; if Points[4] is 7 and there are 5 columns, the result is column 2, row 1.
std::pair<std::size_t, std::size_t> TOutcomeMap::PointOf(std::uint64_t run) const {
  const std::uint32_t at = Points[run / static_cast<std::uint64_t>(Asked.Seeds)];
  return {at % Columns(), at / Columns()};
}

// The point's runs are this one and the Seeds - 1 after it, a sequence the tally's loops rely on.
std::uint64_t TOutcomeMap::FirstRunAt(std::size_t column, std::size_t row) const {
  return FirstRuns[column + row * Columns()];
}

TRunSettings TOutcomeMap::SettingsOf(std::uint64_t run) const {
  return Sweep.Sweep.RunAt(run).Settings;
}

TResult<TRunOutcome> TOutcomeMap::Run(std::uint64_t run) const {
  // The run as the batch runner's --outcomes ticks it, without rows.
  TResult<TRunWorld> setUp = SetUpWorld(SettingsOf(run));
  if (!setUp) return TResult<TRunOutcome>::Refused(setUp.Message);
  TRunTicker ticker(*setUp.Value, {}, Sweep.Ticks, Sweep.Every);
  ticker.WatchSettling(true);
  // The loop has no body because Tick itself advances the run; only the outcome is wanted
  // afterwards.
  while (ticker.Tick()) {
  }
  return {ticker.Outcome(), {}};
}

std::string TOutcomeMap::Header() const { return OutcomesHeader(SweepColumnsHeader()); }

// The sweep columns are put in front without a condition, as in Header, so that rows and header
// line up.
std::string TOutcomeMap::Row(std::uint64_t run, const TRunOutcome& outcome) const {
  std::string row;
  AppendOutcomeRow(row, SweepColumnsOf(Sweep.Sweep.RunAt(run)), outcome);
  return row;
}

// NaN stands for "no value": a run without cells has no share or HHI, and one that did not settle
// has no period or settling tick. TMapTally::ValueAt leaves such runs out of its mean instead of
// counting them as 0.
double TOutcomeMap::ColourValue(const TRunOutcome& outcome, TMapColour colour) {
  constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
  const bool cells = outcome.Most.TotalCells > 0;
  switch (colour) {
    case TMapColour::ActiveMarkets:
      return outcome.Most.ActiveMarkets;
    case TMapColour::LargestShare:
      return cells ? outcome.Most.LargestShare : kNone;
    case TMapColour::Hhi:
      return cells ? outcome.Most.Hhi : kNone;
    case TMapColour::Period:
      return outcome.Settled ? outcome.Settled->Period : kNone;
    case TMapColour::SettledAt:
      return outcome.Settled ? outcome.Settled->At : kNone;
  }
  return kNone;
}

// Swept settings are written out even at their default values, so the command does not depend on
// the batch runner's defaults for them.
std::string TOutcomeMap::Command(const std::string& program, const std::string& file) const {
  std::string command = ShellWord(program);
  for (const TSettingShape& shape : kSettingShapes) {
    // The drawing area only where it is not the form's.
    if (!shape.Swept &&
        Sweep.Sweep.Of(shape.Setting).front().Number == kDefaultRunSettings.Value(shape.Setting))
      continue;
    const std::string value = shape.Setting == Asked.X.Setting ? RangeText(Asked.X)
                              : shape.Setting == Asked.Y.Setting
                                  ? RangeText(Asked.Y)
                                  : ValueText(Asked.Base, shape.Setting);
    command.append(" ").append(shape.Option).append(" ").append(value);
  }
  command += " --runs " + std::to_string(Asked.Seeds) + " --ticks " + std::to_string(Asked.Ticks) +
             " --until-settled --outcomes " + ShellWord(file);
  return command;
}

// The five fields stand in the order ReadMapLink expects. The base settings are not among them, so
// whoever reads the link has to supply them.
std::string TOutcomeMap::LinkValue() const {
  const auto axis = [](const TMapAxis& a) {
    return std::string(ShapeOf(a.Setting).Name) + ":" + RangeText(a);
  };
  return axis(Asked.X) + "," + axis(Asked.Y) + "," + std::to_string(Asked.Seeds) + "," +
         std::to_string(Asked.Ticks) + "," + NameOf(Asked.Colour).Key;
}

TMapTally::TMapTally(const TOutcomeMap& map) : Map(&map), Outcomes(map.Runs()) {}

void TMapTally::Record(std::uint64_t run, TRunOutcome outcome) {
  // A run recorded again replaces its outcome but is counted once, so Recorded is the number of
  // runs and not of calls.
  if (!Outcomes[run]) ++Recorded;
  Outcomes[run] = std::move(outcome);
}

// The mean over those of the point's seeds that are recorded and have a finite value: periods 2,
// none and 4 give 3. Nothing when no seed counts, which differs from a mean of 0.
std::optional<double> TMapTally::ValueAt(std::size_t column, std::size_t row,
                                         TMapColour colour) const {
  const std::uint64_t first = Map->FirstRunAt(column, row);
  double sum = 0;
  int counted = 0;
  for (std::uint64_t run = first; run < first + static_cast<std::uint64_t>(Map->Request().Seeds);
       ++run) {
    if (!Outcomes[run]) continue;
    const double value = TOutcomeMap::ColourValue(*Outcomes[run], colour);
    if (!std::isfinite(value)) continue;
    sum += value;
    ++counted;
  }
  if (counted == 0) return std::nullopt;
  return sum / counted;
}

std::pair<double, double> TMapTally::Range(TMapColour colour) const {
  // The bounds start crossed over, at plus and minus infinity, so they remain so when no point has
  // a value; the test after the loops then gives 0 to 1.
  double least = std::numeric_limits<double>::infinity();
  double most = -least;
  for (std::size_t row = 0; row < Map->Rows(); ++row)
    for (std::size_t column = 0; column < Map->Columns(); ++column)
      if (const auto value = ValueAt(column, row, colour)) {
        least = std::min(least, *value);
        most = std::max(most, *value);
      }
  if (least > most) return {0, 1};
  return {least, most};
}

double TMapTally::Fraction(std::size_t column, std::size_t row, TMapColour colour) const {
  const auto value = ValueAt(column, row, colour);
  if (!value) return std::numeric_limits<double>::quiet_NaN();
  const auto [least, most] = Range(colour);
  return most > least ? (*value - least) / (most - least) : 0.5;
}

std::string TMapTally::TipAt(std::size_t column, std::size_t row) const {
  const TMapRequest& request = Map->Request();
  const auto number = [](double value) { return platform::ShortestDotDecimal(value); };
  std::string tip =
      std::string(ShapeOf(request.X.Setting).Caption) + " " + number(Map->XAxis()[column]) + ", " +
      std::string(ShapeOf(request.Y.Setting).Caption) + " " + number(Map->YAxis()[row]);
  // Equal ends are written once: 2 and 2 give "2", 0 and 2 give "0 to 2".
  const auto range = [&](double a, double b) {
    return a == b ? number(a) : number(a) + " to " + number(b);
  };
  const std::uint64_t first = Map->FirstRunAt(column, row);
  for (std::uint64_t run = first; run < first + static_cast<std::uint64_t>(request.Seeds); ++run) {
    tip += "\nseed " + std::to_string(Map->SettingsOf(run).Seed) + ": ";
    if (!Outcomes[run]) {
      tip += "not done yet";
      continue;
    }
    const TRunOutcome& o = *Outcomes[run];
    tip += o.Settled ? "settled at tick " + std::to_string(o.Settled->At) + ", period " +
                           std::to_string(o.Settled->Period)
                     : "not settled in " + std::to_string(o.Ticks) + " ticks";
    // The noun follows the larger number, so 0 to 1 reads "0 to 1 market" and 1 to 2 reads "1 to 2
    // markets".
    tip += "; " + range(o.Least.ActiveMarkets, o.Most.ActiveMarkets) +
           (o.Most.ActiveMarkets == 1 ? " market" : " markets") + " with customers";
    if (o.Most.TotalCells > 0)
      tip += ", largest share " + range(o.Least.LargestShare, o.Most.LargestShare) + ", HHI " +
             range(o.Least.Hhi, o.Most.Hhi);
  }
  return tip;
}

std::string TMapTally::Table() const {
  // Every slot is dereferenced below, so an unfinished tally has to return here; callers see an
  // empty text until then.
  if (!Complete()) return {};
  std::string table = Map->Header();
  for (std::uint64_t run = 0; run < Outcomes.size(); ++run) table += Map->Row(run, *Outcomes[run]);
  return table;
}

const char* MapColourName(TMapColour colour) { return NameOf(colour).Name; }

// Checks the fields from left to right and refuses at the first bad one. The pieces are views into
// `value`, so whatever the request keeps is copied into strings.
TResult<TMapRequest> ReadMapLink(std::string_view value, const TRunSettings& base) {
  using TRead = TResult<TMapRequest>;
  // Each message names the field of the link it blames and its text.
  const auto refused = [](std::string_view field, const std::string& why) {
    return TRead::Refused("map: " + std::string(field) + ": " + why);
  };
  std::vector<std::string_view> parts = SplitList(value);
  if (parts.size() != 5)
    return TRead::Refused(
        "map: expected X,Y,seeds,ticks,colour with each axis a setting and its range "
        "(scale:0.99:1.3:0.01), not " +
        Quoted(value) + " (" + std::to_string(parts.size()) + " fields)");
  TMapRequest request;
  request.Base = base;
  for (std::size_t i = 0; i < 2; ++i) {
    const std::string_view field = i == 0 ? "X" : "Y";
    std::vector<std::string_view> fields;
    std::string_view rest = parts[i];
    for (std::size_t at; (at = rest.find(':')) != std::string_view::npos;
         rest.remove_prefix(at + 1))
      fields.push_back(rest.substr(0, at));
    // What follows the last colon is a field too, even when empty: "a:b:" gives "a", "b" and "",
    // and is then refused for having three fields.
    fields.push_back(rest);
    if (fields.size() != 4)
      return refused(field, Quoted(parts[i]) +
                                " is not a setting and its range, setting:first:last:step "
                                "(scale:0.99:1.3:0.01)");
    // This asks only whether the name is a setting at all; one that exists but cannot be an axis
    // is refused later by Make.
    const auto setting = SettingNamed(fields[0]);
    if (!setting) {
      std::string axes;
      for (const TSettingShape& shape : kSettingShapes)
        if (IsMapAxis(shape.Setting)) axes += (axes.empty() ? "" : ", ") + std::string(shape.Name);
      return refused(field, Quoted(fields[0]) + " is no setting; a map goes over " + axes);
    }
    TMapAxis& axis = i == 0 ? request.X : request.Y;
    axis = {*setting, std::string(fields[1]), std::string(fields[2]), std::string(fields[3])};
  }
  // As many seeds as a map may have runs, and as many ticks as --ticks takes.
  const TResult<int> seeds = WholeNumber(std::string(parts[2]), 1, static_cast<int>(kMostMapRuns));
  if (!seeds) return refused("seeds", seeds.Message);
  const TResult<int> ticks = WholeNumber(std::string(parts[3]), 0, INT_MAX);
  if (!ticks) return refused("ticks", ticks.Message);
  request.Seeds = *seeds.Value;
  request.Ticks = *ticks.Value;
  bool known = false;
  std::string colours;
  // The loop does not stop at a match, because `colours` has to list every key for the message
  // below.
  for (const TMapColourName& name : kMapColours) {
    colours += (colours.empty() ? "" : ", ") + std::string(name.Key);
    if (parts[4] == name.Key) {
      request.Colour = name.Colour;
      known = true;
    }
  }
  if (!known)
    return refused("colour",
                   Quoted(parts[4]) + " is no colouring of a map; the colourings are " + colours);
  // The map is made only for its checks, such as equal axes or too many runs, and then dropped;
  // the caller gets the request.
  if (const TResult<TOutcomeMap> made = TOutcomeMap::Make(request); !made)
    return TRead::Refused("map: " + made.Message);
  return {request, {}};
}

platform::TColor MapPalette(double fraction) {
  if (!std::isfinite(fraction)) return platform::RGB(190, 190, 190);
  // viridis at nine stops, in between by straight lines.
  static constexpr int kStops[9][3] = {{68, 1, 84},    {71, 44, 122},  {59, 81, 139},
                                       {44, 113, 142}, {33, 144, 141}, {39, 173, 129},
                                       {92, 200, 99},  {170, 220, 50}, {253, 231, 37}};
  // Eight segments lie between the nine stops. A fraction of 0.3125 gives 2.5, halfway between
  // stops 2 and 3, which is (52, 97, 141) after rounding.
  const double at = std::clamp(fraction, 0.0, 1.0) * 8;
  // Capped at 7 because stop i + 1 is read too: a fraction of 1 gives i = 7 and t = 1, exactly the
  // last stop.
  const int i = std::min(static_cast<int>(at), 7);
  const double t = at - i;
  const auto mix = [&](int c) {
    return static_cast<int>(std::lround(kStops[i][c] + (kStops[i + 1][c] - kStops[i][c]) * t));
  };
  return platform::RGB(mix(0), mix(1), mix(2));
}

std::string MapPaletteCss(double fraction) {
  const platform::TColor colour = MapPalette(fraction);
  // Room for "#", six digits and the closing zero; a fraction of 0 gives "#440154".
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x",
                static_cast<unsigned>(platform::GetRValue(colour)),
                static_cast<unsigned>(platform::GetGValue(colour)),
                static_cast<unsigned>(platform::GetBValue(colour)));
  return text;
}

std::string MapRunFile(const TRunSettings& settings) {
  TRunSchedule run;
  run.Start = settings;
  // Marking every setting as given makes the file fix all of them; UseSchedule would leave one not
  // given at the options' value.
  run.Given.fill(true);
  return FormatRunFile(run);
}
