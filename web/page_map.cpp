/*
 * Holds one outcome map for the script, together with the tally of the runs done so far. Make,
 * FromLink and Load each build a map and give it to Take, which starts an empty tally. Run
 * computes outcomes and packs them as plain numbers; Inbox and Record bring such numbers back into
 * a tally, so runs can be computed by one TPageMap and gathered by another that holds the same
 * map. The pictures, ranges, tips and table are then read from the tally.
 */
#include "page_map.h"

#include <emscripten/val.h>

#include <algorithm>

#include "measures.h"
#include "page_json.h"
#include "page_run.h"
#include "run_file.h"
#include "text.h"

namespace {

std::optional<TMapColour> ColourKeyed(const std::string& key) {
  for (const TMapColourName& name : kMapColours)
    if (key == name.Key) return name.Colour;
  return std::nullopt;
}

// A run's outcome as numbers, and back, exactly: its ticks, where it
// settled, for its least and its most the cells and every measure, then
// every measure's mean and the survivors.
void PutOutcome(const TRunOutcome& outcome, std::vector<double>& numbers) {
  numbers.push_back(outcome.Ticks);
  // A run that has not settled still fills its three slots, with zeros, so that every outcome has
  // the same length and Record can find the k-th by multiplying. The first slot tells a real zero
  // from a filler.
  numbers.push_back(outcome.Settled ? 1 : 0);
  numbers.push_back(outcome.Settled ? outcome.Settled->At : 0);
  numbers.push_back(outcome.Settled ? outcome.Settled->Period : 0);
  for (const TTickSummary* measures : {&outcome.Least, &outcome.Most}) {
    numbers.push_back(static_cast<double>(measures->TotalCells));
    for (const TMeasureShape& shape : kMeasureShapes) numbers.push_back(shape.Get(*measures));
  }
  numbers.insert(numbers.end(), outcome.Mean.begin(), outcome.Mean.end());
  numbers.push_back(outcome.Survivors);
}

// Reads the slots in the very order PutOutcome writes them; the two must change together, and
// kOutcomeNumbers with them. `n` must point at a whole outcome.
TRunOutcome OutcomeAt(const double* n) {
  TRunOutcome outcome;
  outcome.Ticks = static_cast<std::uint32_t>(n[0]);
  if (n[1] != 0)
    outcome.Settled = TSettled{static_cast<std::uint32_t>(n[2]), static_cast<std::uint32_t>(n[3])};
  const double* m = n + 4;
  for (TTickSummary* measures : {&outcome.Least, &outcome.Most}) {
    measures->TotalCells = static_cast<long long>(*m++);
    for (const TMeasureShape& shape : kMeasureShapes) shape.Set(*measures, *m++);
  }
  for (double& mean : outcome.Mean) mean = *m++;
  outcome.Survivors = static_cast<int>(*m);
  return outcome;
}

std::string AxisJson(const TMapAxis& axis) {
  std::string out;
  // The unnamed object dies at the end of this statement, and its destructor writes the closing
  // brace, so `out` is complete when it is returned. A named one would close too late.
  TJsonObject(out)
      .Text("setting", ShapeOf(axis.Setting).Name)
      .Text("from", axis.From)
      .Text("to", axis.To)
      .Text("step", axis.Step);
  return out;
}

}  // namespace

void TPageMap::Take(TOutcomeMap map) {
  // The tally is built on the map, so it goes before that map is replaced and is made anew from
  // the next one. What was recorded for the old map goes with it.
  Tally.reset();
  Map = std::make_unique<TOutcomeMap>(std::move(map));
  Tally = std::make_unique<TMapTally>(*Map);
  Failed.clear();
}

std::string TPageMap::Make(TPageWorld* world, const std::string& x, const std::string& xFrom,
                           const std::string& xTo, const std::string& xStep, const std::string& y,
                           const std::string& yFrom, const std::string& yTo,
                           const std::string& yStep, int seeds, int ticks,
                           const std::string& colour) {
  TMapRequest request;
  request.Base = world->Journal.Now(world->Plate.ReadableParams());
  // Fills in one axis and returns an empty text, or returns the reason for refusing and leaves the
  // axis as it was.
  const auto axis = [](const std::string& name, TMapAxis& to, const std::string& from,
                       const std::string& upTo, const std::string& step) {
    const auto setting = SettingNamed(name);
    if (!setting) return Quoted(name) + " is no setting a map goes over";
    to = {*setting, from, upTo, step};
    return std::string();
  };
  if (std::string refused = axis(x, request.X, xFrom, xTo, xStep); !refused.empty()) return refused;
  if (std::string refused = axis(y, request.Y, yFrom, yTo, yStep); !refused.empty()) return refused;
  request.Seeds = seeds;
  request.Ticks = ticks;
  const auto colouring = ColourKeyed(colour);
  if (!colouring) return Quoted(colour) + " is no colouring of a map";
  request.Colour = *colouring;
  // Take comes only after the map has been made, so a refused request leaves the map and tally
  // shown before untouched.
  TResult<TOutcomeMap> made = TOutcomeMap::Make(request);
  if (!made) return made.Message;
  Take(std::move(*made.Value));
  return {};
}

std::string TPageMap::FromLink(TPageWorld* world, const std::string& link) {
  // The world's present settings are the base the link is read against.
  const TResult<TMapRequest> read =
      ReadMapLink(link, world->Journal.Now(world->Plate.ReadableParams()));
  if (!read) return read.Message;
  TResult<TOutcomeMap> made = TOutcomeMap::Make(*read.Value);
  if (!made) return "map: " + made.Message;
  Take(std::move(*made.Value));
  return {};
}

std::string TPageMap::Handed() const {
  // The link value takes the first line and the base world's run file the rest. Load splits at the
  // first line break, so the link value must hold none.
  return Map ? Map->LinkValue() + "\n" + MapRunFile(Map->Request().Base) : std::string();
}

std::string TPageMap::Load(const std::string& handed) {
  const std::size_t end = handed.find('\n');
  if (end == std::string::npos) return "no map";
  const TRunFileRead base =
      ParseRunFile(std::string_view(handed).substr(end + 1), "the map's world");
  if (!base) return base.Message;
  // The base must be parsed first, although it comes second in the text, because the link is read
  // against its settings.
  const TResult<TMapRequest> read =
      ReadMapLink(std::string_view(handed).substr(0, end), base.Value->Start);
  if (!read) return read.Message;
  TResult<TOutcomeMap> made = TOutcomeMap::Make(*read.Value);
  if (!made) return made.Message;
  Take(std::move(*made.Value));
  return {};
}

std::string TPageMap::Request() const {
  if (!Map) return "null";
  const TMapRequest& request = Map->Request();
  std::string colour;
  for (const TMapColourName& name : kMapColours)
    if (name.Colour == request.Colour) colour = name.Key;
  std::string out;
  TJsonObject(out)
      .Add("x", AxisJson(request.X))
      .Add("y", AxisJson(request.Y))
      .Add("seeds", request.Seeds)
      .Add("ticks", request.Ticks)
      .Text("colour", colour);
  return out;
}

std::string TPageMap::Axes() const {
  if (!Map) return "null";
  const auto axis = [](const TMapAxis& a, const std::vector<double>& values) {
    std::string list = "[";
    for (double value : values) {
      if (list.size() > 1) list += ',';
      list += JsonNumber(value);
    }
    list += ']';
    std::string out;
    TJsonObject(out).Text("caption", ShapeOf(a.Setting).Caption).Add("values", list);
    return out;
  };
  std::string out;
  TJsonObject(out)
      .Add("x", axis(Map->Request().X, Map->XAxis()))
      .Add("y", axis(Map->Request().Y, Map->YAxis()));
  return out;
}

int TPageMap::Columns() const { return Map ? static_cast<int>(Map->Columns()) : 0; }
int TPageMap::Rows() const { return Map ? static_cast<int>(Map->Rows()) : 0; }
// Runs and Done are 64-bit counts given as doubles, which reach the script as ordinary numbers,
// exact up to 2^53.
double TPageMap::Runs() const { return Map ? static_cast<double>(Map->Runs()) : 0; }
double TPageMap::Done() const { return Tally ? static_cast<double>(Tally->Done()) : 0; }

emscripten::val TPageMap::Run(double first, int count) {
  Numbers.clear();
  if (Map) {
    const auto from = static_cast<std::uint64_t>(first);
    // Stops at the map's end, so the last batch may be short: with 12 runs, first 10 and count 5
    // give runs 10 and 11.
    for (std::uint64_t run = from;
         run < from + static_cast<std::uint64_t>(count) && run < Map->Runs(); ++run) {
      const TResult<TRunOutcome> outcome = Map->Run(run);
      if (!outcome) {
        // One failed run empties the whole batch. The script gets an array of length 0, and Failed
        // keeps the reason until the next Take.
        Failed = "run " + std::to_string(run) + ": " + outcome.Message;
        Numbers.clear();
        break;
      }
      PutOutcome(*outcome.Value, Numbers);
    }
  }
  // This is a view of Numbers and not a copy: it holds until the next Run, or until the module's
  // memory grows, so the script must use or copy it before then.
  return emscripten::val(emscripten::typed_memory_view(Numbers.size(), Numbers.data()));
}

emscripten::val TPageMap::Inbox(int count) {
  // The script writes packed outcomes through the view returned here and then calls Record, with
  // no other Inbox between, as that would zero the buffer. `count` is in numbers, not in outcomes.
  Given.assign(static_cast<std::size_t>(std::max(count, 0)), 0.0);
  return emscripten::val(emscripten::typed_memory_view(Given.size(), Given.data()));
}

void TPageMap::Record(double first) {
  if (!Tally) return;
  const std::vector<double>& given = Given;
  const auto from = static_cast<std::uint64_t>(first);
  // Only whole outcomes are taken: a buffer of two and a half gives two, and the loose end is
  // ignored. Runs past the map's end are dropped.
  for (std::size_t k = 0; (k + 1) * kOutcomeNumbers <= given.size(); ++k)
    if (from + k < Map->Runs())
      Tally->Record(from + k, OutcomeAt(given.data() + k * kOutcomeNumbers));
}

emscripten::val TPageMap::Pixels(const std::string& colour) {
  Colours.clear();
  const auto colouring = ColourKeyed(colour);
  if (Map && colouring) {
    // Rows go in from the last to the first, as a picture starts at its top and the map's row 0
    // belongs at the bottom: three rows come out as 2, 1, 0. Testing before the decrement keeps
    // the unsigned index from wrapping. Each point is four bytes, red, green, blue and a full
    // alpha.
    for (std::size_t row = Map->Rows(); row-- > 0;)
      for (std::size_t column = 0; column < Map->Columns(); ++column) {
        const platform::TColor c = MapPalette(Tally->Fraction(column, row, *colouring));
        Colours.insert(Colours.end(), {static_cast<unsigned char>(platform::GetRValue(c)),
                                       static_cast<unsigned char>(platform::GetGValue(c)),
                                       static_cast<unsigned char>(platform::GetBValue(c)), 255});
      }
  }
  return emscripten::val(emscripten::typed_memory_view(Colours.size(), Colours.data()));
}

std::string TPageMap::Range(const std::string& colour) const {
  const auto colouring = ColourKeyed(colour);
  if (!Tally || !colouring) return "[0,1]";
  const auto [least, most] = Tally->Range(*colouring);
  return "[" + JsonNumber(least) + "," + JsonNumber(most) + "]";
}

std::string TPageMap::Tip(int column, int row) const {
  // Negative numbers must be turned away before the casts below, which would make huge indexes of
  // them. Without a map Columns and Rows are 0 as well.
  if (!Tally || column < 0 || row < 0 || column >= Columns() || row >= Rows()) return {};
  return Tally->TipAt(static_cast<std::size_t>(column), static_cast<std::size_t>(row));
}

std::string TPageMap::Table() const { return Tally ? Tally->Table() : std::string(); }

std::string TPageMap::Command() const {
  return Map ? Map->Command("tomvelar-batch", "map.csv") : std::string();
}

std::string TPageMap::Link() const {
  return Map ? SettingsQuery(Map->Request().Base) + "&map=" + Map->LinkValue() : std::string();
}

std::string TPageMap::PointRunFile(int column, int row) const {
  if (!Map || column < 0 || row < 0 || column >= Columns() || row >= Rows()) return {};
  // A point may stand for several runs; the file is made from the settings of its first.
  return MapRunFile(Map->SettingsOf(
      Map->FirstRunAt(static_cast<std::size_t>(column), static_cast<std::size_t>(row))));
}

std::string TPageMap::ColourName(const std::string& colour) {
  const auto colouring = ColourKeyed(colour);
  return colouring ? MapColourName(*colouring) : std::string();
}

std::string TPageMap::Palette(double fraction) { return MapPaletteCss(fraction); }

std::string TPageMap::AxisSettings() {
  std::string out = "[";
  for (const TSettingShape& shape : kSettingShapes) {
    if (!IsMapAxis(shape.Setting)) continue;
    // Looks at the text and not at the loop's position, so settings skipped at the start leave no
    // stray comma.
    if (out.size() > 1) out += ',';
    TJsonObject(out).Text("name", shape.Name).Text("caption", shape.Caption);
  }
  return out + "]";
}

std::string TPageMap::Colourings() {
  std::string out = "[";
  for (const TMapColourName& name : kMapColours) {
    if (out.size() > 1) out += ',';
    TJsonObject(out).Text("key", name.Key).Text("name", name.Name);
  }
  return out + "]";
}
