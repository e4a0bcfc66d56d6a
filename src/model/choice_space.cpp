#include "choice_space.h"

#include "cell.h"

namespace {

// Squared distances up to this many get their rounded root from the table (a
// 404-pixel area needs about 330 000 entries).
constexpr std::int64_t kMaxRootTable = std::int64_t{1} << 22;

}  // namespace

TBox BoundingBox(std::span<const TPoint> points) {
  if (points.empty()) return {};
  TBox box{points[0].X, points[0].Y, points[0].X, points[0].Y};
  for (const TPoint p : points) {
    box.X0 = std::min(box.X0, p.X);
    box.Y0 = std::min(box.Y0, p.Y);
    box.X1 = std::max(box.X1, p.X);
    box.Y1 = std::max(box.Y1, p.Y);
  }
  return box;
}

void TRootTable::Prepare(std::int64_t longestSq) {
  Table.clear();
  if (longestSq < 0 || longestSq >= kMaxRootTable) return;
  Table.resize(static_cast<std::size_t>(longestSq) + 1);
  for (std::int64_t sq = 0; sq <= longestSq; ++sq)
    Table[static_cast<std::size_t>(sq)] = static_cast<std::uint16_t>(RoundedRoot(sq));
}

int TRootTable::RootBeyondTable(std::int64_t sq) { return RoundedRoot(sq); }
