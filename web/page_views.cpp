/*
 * Turns the state of the run into what the browser draws: JSON for the plots and the inspector,
 * and addresses or views of memory for the pictures. It runs no ticks; it reads the form's world
 * and the histories that TPageWorld fills after each tick. Only the picture has a memory of its
 * own here: PictureChanged keeps a copy of the last one reported, SetCalm empties it, and the flag
 * World.CalmAnew passes from the tick to PictureChanged.
 */
#include "page_views.h"

#include <algorithm>
#include <cstdio>

#include "cell_inspection.h"
#include "lesson_picture.h"
#include "measures.h"
#include "page_json.h"
#include "run_settings.h"

// Builds one object of three lists: series, with one list of [first, last, least, most] per
// statistic in the order of kStructureStats; markers, as [tick, label]; and shares, as [market,
// share, colour].
std::string TPageViews::Plots() {
  std::string out = "{\"series\":[";
  for (const TStructureStat stat : kStructureStats) {
    if (stat != kStructureStats.front()) out += ',';
    out += '[';
    bool first = true;
    for (const TSeriesPoint& point : World.Past.Points(stat)) {
      if (!first) out += ',';
      first = false;
      out.append("[").append(std::to_string(point.First)).append(",");
      out.append(std::to_string(point.Last)).append(",").append(JsonNumber(point.Min));
      out.append(",").append(JsonNumber(point.Max)).append("]");
    }
    out += ']';
  }
  out += "],\"markers\":[";
  for (const TScheduledChange& change : World.Journal.Changes()) {
    // Each entry ends in a closing bracket, so an opening one at the end means the list is still
    // empty and needs no comma.
    if (out.back() != '[') out += ',';
    const TSettingShape& shape = ShapeOf(change.Parameter);
    out.append("[").append(std::to_string(change.Tick)).append(",");
    out.append(Json(std::string(shape.Caption) + " " + LabelText(change.Parameter, change.Value)));
    out += ']';
  }
  out += "],\"shares\":[";
  // Rows is a member filled anew on each call, which is why Plots cannot be const.
  MarketRowsOf(World.Plate.World(), Rows);
  const TTickSummary summary = Summarize(Rows);
  // Keeps the division below from a total of 0, and leaves the shares empty until the first tick
  // has run.
  if (summary.TotalCells > 0 && World.Plate.World().StepCount() > 0) {
    for (const int k : LargestMarkets(Rows, 10)) {
      const TMarketRow& row = Rows[static_cast<std::size_t>(k)];
      // The markets come largest first, so the first without cells ends the list: those after it
      // have none either. A market with 300 of 1200 cells is given as 0.25.
      if (row.Cells == 0) break;
      if (out.back() != '[') out += ',';
      out.append("[").append(std::to_string(k)).append(",");
      out.append(
          JsonNumber(static_cast<double>(row.Cells) / static_cast<double>(summary.TotalCells)));
      out.append(",").append(Json(Css(World.Plate.World().Markets()[k].FillColor))).append("]");
    }
  }
  return out + "]}";
}

std::string TPageViews::Measures() {
  std::string out = "[";
  for (const TMeasureShape& shape : kMeasureShapes) {
    if (out.size() > 1) out += ',';
    // Room for the number sign, six hex digits and the closing zero. A colour above 0xffffff would
    // be cut short.
    char colour[8];
    std::snprintf(colour, sizeof colour, "#%06x", static_cast<unsigned>(shape.Colour));
    // A missing bound becomes a bare null, so it goes in through Add; Text would make it a string.
    const auto bound = [](std::optional<double> value) {
      return value ? JsonNumber(*value) : std::string("null");
    };
    TJsonObject(out)
        .Text("name", shape.Name)
        .Text("colour", colour)
        .Add("floor", bound(shape.Floor))
        .Add("ceiling", bound(shape.Ceiling));
  }
  return out + "]";
}

namespace {

// A market as the page shows it: its index, place, cells, price and colour.
std::string MarketJson(const TMarketInfo& info) {
  std::string out;
  TJsonObject(out)
      .Add("market", info.Index)
      .Add("x", info.X)
      .Add("y", info.Y)
      .Add("cells", info.Cells)
      .Add("price", JsonNumber(info.Price))
      .Text("color", Css(info.Color));
  return out;
}

}  // namespace

std::string TPageViews::Inspect(int x, int y) const {
  const TMovePlate& plate = World.Plate;
  if (!plate.HasRun()) return "null";
  // The disc is tried before the cell, as it covers the cells beneath it. The two answers have
  // different fields: a market has "cells" and "color", a cell has "row" and "col".
  if (const int market = MarketDiscAt(plate.World(), x, y); market >= 0)
    return MarketJson(InspectMarket(plate.World(), market));
  const auto place = CellAt(plate.World(), x, y);
  if (!place) return "null";
  std::string out;
  const TCellInfo info = InspectCell(plate.World(), plate.ChoiceParams(), *place);
  TJsonObject(out)
      .Add("row", info.Row)
      .Add("col", info.Col)
      .Add("market", info.Market)
      .Add("price", JsonNumber(info.Price))
      .Add("distance", info.Distance)
      .Add("travel", JsonNumber(info.Travel))
      .Add("total", JsonNumber(info.Total));
  return out;
}

void TPageViews::SetCalm(bool calm) {
  IsCalm = calm;
  // An empty copy matches no picture that has pixels, and it also gets past the calm hold in
  // PictureChanged.
  Shown.clear();  // the live picture at the next frame
}

bool TPageViews::Alternating() const { return World.Calming.Alternating(); }

// Asking changes the answer: the picture is copied when it is reported as new, so a second call
// with nothing drawn in between gives false.
bool TPageViews::PictureChanged() {
  if (!World.Plate.DisplayImage) return false;
  // Calm: while the map alternates, the picture held until the rule takes
  // one anew.
  if (IsCalm && World.Calming.Alternating() && !Shown.empty()) {
    if (!World.CalmAnew) return false;
    // The flag is used up here, even if the comparison below then finds the same picture. Until a
    // tick sets it again, the held picture stays.
    World.CalmAnew = false;
  }
  const platform::TSurface& data = World.Plate.DisplayImage->Picture.Data();
  const std::size_t size =
      static_cast<std::size_t>(data.Width()) * static_cast<std::size_t>(data.Height());
  // The sizes must be compared first, since std::equal reads as many pixels from the new picture
  // as Shown holds. Both this and the copy take the pixels as one unbroken run of 32-bit values,
  // width times height, with no gaps between rows.
  if (Shown.size() == size && std::equal(Shown.begin(), Shown.end(), data.Bits())) return false;
  Shown.assign(data.Bits(), data.Bits() + size);
  return true;
}

// Needs DisplayImage to exist, which a PictureWidth above 0 tells.
std::uintptr_t TPageViews::Picture() const {
  return reinterpret_cast<std::uintptr_t>(World.Plate.DisplayImage->Picture.Data().Bits());
}

int TPageViews::PictureWidth() const {
  return World.Plate.DisplayImage ? World.Plate.DisplayImage->Picture.Width() : 0;
}

int TPageViews::PictureHeight() const {
  return World.Plate.DisplayImage ? World.Plate.DisplayImage->Picture.Height() : 0;
}

namespace {

// The key is written as it stands, without escaping, so it must be a plain word.
void AddPoints(std::string& out, const char* key, const std::vector<TSeriesPoint>& points) {
  out.append("\"").append(key).append("\":[");
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (i > 0) out += ',';
    out.append("[").append(std::to_string(points[i].First)).append(",");
    out.append(std::to_string(points[i].Last)).append(",").append(JsonNumber(points[i].Min));
    out.append(",").append(JsonNumber(points[i].Max)).append("]");
  }
  out += ']';
}

}  // namespace

std::string TPageViews::Market(int market) const {
  const TMovePlate& plate = World.Plate;
  if (!plate.HasRun() || market < 0 || market >= plate.World().Markets().Count()) return "null";
  const TMarketInfo info = InspectMarket(plate.World(), market);
  std::vector<TSeriesPoint> prices;
  std::vector<TSeriesPoint> cells;
  const TMarketHistory& past = World.MarketsPast;
  // A market the history does not cover gets two empty lists, but its state now is still given.
  // Otherwise both lists have one entry per point of the history, so the same index means the same
  // ticks.
  if (market < past.MarketCount())
    for (std::size_t i = 0; i < past.Size(); ++i) {
      prices.push_back(past.Price(i, market));
      cells.push_back(past.Cells(i, market));
    }
  std::string out = "{";
  AddPoints(out, "prices", prices);
  out += ',';
  AddPoints(out, "cells", cells);
  out += ',';
  out.append("\"now\":").append(MarketJson(info));
  return out + "}";
}

std::string TPageViews::Outline(int market) const {
  const TMovePlate& plate = World.Plate;
  // An empty list instead of null, so the caller can go through the edges without a special case.
  if (!plate.HasRun() || market < 0 || market >= plate.World().Markets().Count()) return "[]";
  std::string out = "[";
  for (const TEdge& edge : MarketOutline(plate.World(), market)) {
    if (out.size() > 1) out += ',';
    out.append("[").append(std::to_string(edge.X1)).append(",").append(std::to_string(edge.Y1));
    out.append(",").append(std::to_string(edge.X2)).append(",").append(std::to_string(edge.Y2));
    out += ']';
  }
  return out + "]";
}

int TPageViews::LessonPicture(const std::string& address) {
  // The earlier picture goes first, so after an address that cannot be read the width and height
  // are 0 and the pixels null, never those of the lesson before. Views of its pixels end here too.
  Lesson.reset();
  const TResult<TLessonPicture> picture = ReadLessonPicture(address);
  if (picture) Lesson = DrawLessonPicture(*picture.Value);
  return Lesson ? Lesson->Width() : 0;
}

int TPageViews::LessonPictureHeight() const { return Lesson ? Lesson->Height() : 0; }

emscripten::val TPageViews::LessonPicturePixels() const {
  if (!Lesson) return emscripten::val::null();
  const platform::TSurface& data = Lesson->Data();
  return emscripten::val(emscripten::typed_memory_view(
      static_cast<std::size_t>(data.BytesPerLine()) * static_cast<std::size_t>(data.Height()),
      reinterpret_cast<const std::uint8_t*>(data.Bits())));
}
