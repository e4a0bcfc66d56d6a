/*
 * Turns the shared world into what the page displays: plot data, details of the spot under a
 * pixel, and the picture's pixels. Plots and Inspect build their JSON anew at each call from the
 * world as it stands. PictureChanged compares the picture with the copy in Shown, so the script
 * can ask it first and fetch the pixels through Picture only when they differ.
 */
#include "page_views.h"

#include <algorithm>

#include "cell_inspection.h"
#include "page_json.h"
#include "run_settings.h"

std::string TPageViews::Plots() {
  std::string out = "{\"series\":[";
  for (const TStructureStat stat : kStructureStats) {
    // A statistic without points still leaves an empty list, so a series is known by its place in
    // kStructureStats.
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
    if (out.back() != '[') out += ',';
    const TSettingShape& shape = ShapeOf(change.Parameter);
    out.append("[").append(std::to_string(change.Tick)).append(",");
    out.append(Json(std::string(shape.Caption) + " " + LabelText(change.Parameter, change.Value)));
    out += ']';
  }
  out += "],\"shares\":[";
  MarketRowsOf(World.Plate.World(), Rows);
  const TTickSummary summary = Summarize(Rows);
  // Before the first tick, or with no cells counted, the shares stay an empty list; this also
  // keeps the division below from dividing by zero.
  if (summary.TotalCells > 0 && World.Plate.World().StepCount() > 0) {
    for (const int k : LargestMarkets(Rows, 10)) {
      const TMarketRow& row = Rows[static_cast<std::size_t>(k)];
      // Stopping at the first market without cells relies on LargestMarkets giving the largest
      // first.
      if (row.Cells == 0) break;
      if (out.back() != '[') out += ',';
      out.append("[").append(std::to_string(k)).append(",");
      // Divided as doubles to keep the fraction: 25 cells of 100 give 0.25.
      out.append(
          JsonNumber(static_cast<double>(row.Cells) / static_cast<double>(summary.TotalCells)));
      out.append(",").append(Json(Css(World.Plate.World().Markets()[k].FillColor))).append("]");
    }
  }
  return out + "]}";
}

std::string TPageViews::Inspect(int x, int y) const {
  const TMovePlate& plate = World.Plate;
  if (!plate.HasRun()) return "null";
  std::string out;
  // Discs are tried before cells, so a pixel on a disc reports the market and not the cell
  // beneath. Market 0 is a real one; only a negative index means no disc.
  if (const int market = MarketDiscAt(plate.World(), x, y); market >= 0) {
    const TMarketInfo info = InspectMarket(plate.World(), market);
    TJsonObject(out)
        .Add("market", info.Index)
        .Add("x", info.X)
        .Add("y", info.Y)
        .Add("cells", info.Cells)
        .Add("price", JsonNumber(info.Price))
        .Text("color", Css(info.Color));
    return out;
  }
  const auto place = CellAt(plate.World(), x, y);
  if (!place) return "null";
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

bool TPageViews::PictureChanged() {
  if (!World.Plate.DisplayImage) return false;
  const platform::TSurface& data = World.Plate.DisplayImage->Picture.Data();
  // Counted in pixels, one 32-bit value each, to match Shown's elements.
  const std::size_t size =
      static_cast<std::size_t>(data.Width()) * static_cast<std::size_t>(data.Height());
  // The sizes are compared first so that std::equal never reads past the picture's end after it
  // has shrunk.
  if (Shown.size() == size && std::equal(Shown.begin(), Shown.end(), data.Bits())) return false;
  // The copy becomes the new reference, so each change is reported once.
  Shown.assign(data.Bits(), data.Bits() + size);
  return true;
}

std::uintptr_t TPageViews::Picture() const {
  // Needs DisplayImage to exist; a PictureWidth of 0 tells the script when it does not.
  return reinterpret_cast<std::uintptr_t>(World.Plate.DisplayImage->Picture.Data().Bits());
}

int TPageViews::PictureWidth() const {
  return World.Plate.DisplayImage ? World.Plate.DisplayImage->Picture.Width() : 0;
}

int TPageViews::PictureHeight() const {
  return World.Plate.DisplayImage ? World.Plate.DisplayImage->Picture.Height() : 0;
}
