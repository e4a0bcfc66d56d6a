#pragma once

#include <cstdint>
#include <string>
#include <vector>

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
  /// What lies under pixel (x, y) of the drawing area: the market whose disc
  /// shows there, or the cell, with what it pays; null for nothing.
  std::string Inspect(int x, int y) const;
  /// True when the picture differs from when this was last asked: a
  /// settled world's picture is drawn once, not every frame.
  bool PictureChanged();
  /// The picture the form shows: R, G, B, 255 for each pixel, row by row,
  /// where it lies in the module's memory (a view of it is good until the
  /// memory grows).
  std::uintptr_t Picture() const;
  int PictureWidth() const;
  int PictureHeight() const;

 private:
  TPageWorld& World;
  std::vector<TMarketRow> Rows;
  std::vector<std::uint32_t> Shown;  ///< the picture last drawn
};
