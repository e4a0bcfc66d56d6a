#pragma once

#include <emscripten/val.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bitmap.h"
#include "market_stats.h"
#include "page_world.h"

/// What the page shows of the run besides the form: the picture, the
/// plots' statistics and the inspector.
class TPageViews {
 public:
  explicit TPageViews(TPageWorld* world) : World(*world) {}

  /// What the plots show: each statistic's points (first and last tick,
  /// least and most value of each), the changes of the parameters, and the
  /// largest markets' shares now.
  std::string Plots();
  /// The measures the plots show, in the table's order: a JSON list of
  /// {name, colour, floor, ceiling} (null where the axis has no bound).
  static std::string Measures();
  /// What lies under pixel (x, y) of the drawing area: the market whose disc
  /// shows there, or the cell, with what it pays; null for nothing.
  std::string Inspect(int x, int y) const;
  /// True when the picture differs from when this was last asked: a
  /// settled world's picture is drawn once, not every frame. Calm, a map
  /// that alternates at every tick shows a new picture at most three times
  /// a second (the window's rule).
  bool PictureChanged();
  /// The calm picture on or off, and whether the map alternates now.
  void SetCalm(bool calm);
  bool Calm() const { return IsCalm; }
  bool Alternating() const;
  /// The picture the form shows: R, G, B, 255 for each pixel, row by row,
  /// where it lies in the module's memory (a view of it is good until the
  /// memory grows).
  std::uintptr_t Picture() const;
  int PictureWidth() const;
  int PictureHeight() const;

  /// What the inspector shows of a market: its state now, exact, and its
  /// price and cells over the run as points (first and last tick, least
  /// and most value); null for no such market.
  std::string Market(int market) const;
  /// The outline of the market's area, as [x1, y1, x2, y2] pixel edges.
  std::string Outline(int market) const;
  /// Draws a picture of the lessons ("world:markets=12&..."): its width,
  /// 0 for an address that names none; then its height and its pixels
  /// (R, G, B, 255 each, a view of the module's memory good until the next).
  int LessonPicture(const std::string& address);
  int LessonPictureHeight() const;
  emscripten::val LessonPicturePixels() const;

 private:
  TPageWorld& World;
  std::vector<TMarketRow> Rows;
  std::vector<std::uint32_t> Shown;  ///< the picture last drawn
  bool IsCalm = false;
  std::unique_ptr<platform::TBitmap> Lesson;  ///< the lesson's picture drawn last
};
