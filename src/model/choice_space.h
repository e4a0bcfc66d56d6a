#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

/// A point in pixels of the drawing area.
struct TPoint {
  int X = 0;  ///< from the left
  int Y = 0;  ///< from the top
};

/// A box of points, corners included (empty while X1 < X0).
struct TBox {
  int X0 = 0, Y0 = 0;    ///< top left corner
  int X1 = -1, Y1 = -1;  ///< bottom right corner
};

/// v * v.
inline std::int64_t Square(std::int64_t v) { return v * v; }

/// Squared distance between two points.
inline std::int64_t DistanceSq(TPoint a, TPoint b) {
  return Square(std::int64_t{a.X} - b.X) + Square(std::int64_t{a.Y} - b.Y);
}

/// Squared distance from a point to the nearest point of a box.
inline std::int64_t NearSq(const TBox& b, TPoint p) {
  const std::int64_t dx =
      std::max({std::int64_t{0}, std::int64_t{b.X0} - p.X, std::int64_t{p.X} - b.X1});
  const std::int64_t dy =
      std::max({std::int64_t{0}, std::int64_t{b.Y0} - p.Y, std::int64_t{p.Y} - b.Y1});
  return Square(dx) + Square(dy);
}

/// Squared distance from a point to the farthest corner of a box.
inline std::int64_t FarSq(const TBox& b, TPoint p) {
  const std::int64_t dx = std::max(std::int64_t{p.X} - b.X0, std::int64_t{b.X1} - p.X);
  const std::int64_t dy = std::max(std::int64_t{p.Y} - b.Y0, std::int64_t{b.Y1} - p.Y);
  return Square(dx) + Square(dy);
}

/// Squared distance between the nearest points of two boxes.
inline std::int64_t GapSq(const TBox& a, const TBox& b) {
  const std::int64_t dx =
      std::max({std::int64_t{0}, std::int64_t{a.X0} - b.X1, std::int64_t{b.X0} - a.X1});
  const std::int64_t dy =
      std::max({std::int64_t{0}, std::int64_t{a.Y0} - b.Y1, std::int64_t{b.Y0} - a.Y1});
  return Square(dx) + Square(dy);
}

/// The smallest box around the points (empty for none).
TBox BoundingBox(std::span<const TPoint> points);

/// Rounded roots of squared distances, exactly as the cells measure them, from
/// a table of every root a run can need.
class TRootTable {
 public:
  /// Tabulates the roots of 0 .. `longestSq` when that is of a sensible size;
  /// longer distances are worked out when asked for.
  void Prepare(std::int64_t longestSq);

  /// The rounded root of `sq` (>= 0).
  int Root(std::int64_t sq) const {
    return sq < static_cast<std::int64_t>(Table.size()) ? Table[static_cast<std::size_t>(sq)]
                                                        : RootBeyondTable(sq);
  }

 private:
  // Reads and writes no memory: callers keep what they loaded across a call.
  [[gnu::const]] static int RootBeyondTable(std::int64_t sq);
  std::vector<std::uint16_t> Table;
};

/// Where the cells and markets of a run are, and the distances between them:
/// what every search of the choice step reads, prepared once per run.
struct TChoicePlaces {
  std::vector<TPoint> Cells;    ///< cell centres; results follow this order
  std::vector<TPoint> Markets;  ///< market places, in list order
  TRootTable Roots;             ///< for every distance between the two

  /// Rounded distance between cell `c` and market `k`.
  double Distance(std::size_t c, int k) const {
    return Roots.Root(DistanceSq(Cells[c], Markets[static_cast<std::size_t>(k)]));
  }
  /// Rounded distance from market `k` to the nearest point of a box.
  double NearDistance(const TBox& box, int k) const {
    return Roots.Root(NearSq(box, Markets[static_cast<std::size_t>(k)]));
  }
  /// Rounded distance from market `k` to the farthest corner of a box.
  double FarDistance(const TBox& box, int k) const {
    return Roots.Root(FarSq(box, Markets[static_cast<std::size_t>(k)]));
  }
};
