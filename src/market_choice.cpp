#include "market_choice.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <numeric>
#include <thread>
#include <utility>

#include "cell.h"

namespace {

// Squared distances up to this many get their rounded root from a table made
// once per run (a 404-pixel area needs about 330 000 entries).
constexpr std::int64_t kMaxRootTable = std::int64_t{1} << 22;
// A tree node holds at most this many markets before it is split; markets at
// one place share a leaf however many they are.
constexpr int kMarketLeaf = 6;
// A step gathers markets afresh for cell boxes that cover about this many
// markets' worth of area: small boxes while cheap markets are everywhere, big
// ones (whose markets are gathered once and narrowed down box by box below)
// while the cheap ones are few and far between.
constexpr double kStartMarkets = 3.0;
constexpr double kStartMarketsFar = 96.0;
// Below this many cell-market pairs the cells of a box are simply scanned.
constexpr std::size_t kScanPairs = 48;
// With this many cell-market pairs a step is worth a second thread.
constexpr std::size_t kThreadPairs = 1'000'000;
// With more markets than cells, buckets of markets are about this many
// markets' worth of area.
constexpr double kBucketMarkets = 4.0;

int FloorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

std::int64_t Square(std::int64_t v) { return v * v; }

// Squared distance from a point to the nearest (farthest) point of a box.
template <class Box>
std::int64_t NearSq(const Box& b, TPoint p) {
  const std::int64_t dx =
      std::max({std::int64_t{0}, std::int64_t{b.X0} - p.X, std::int64_t{p.X} - b.X1});
  const std::int64_t dy =
      std::max({std::int64_t{0}, std::int64_t{b.Y0} - p.Y, std::int64_t{p.Y} - b.Y1});
  return Square(dx) + Square(dy);
}
template <class Box>
std::int64_t FarSq(const Box& b, TPoint p) {
  const std::int64_t dx = std::max(std::int64_t{p.X} - b.X0, std::int64_t{b.X1} - p.X);
  const std::int64_t dy = std::max(std::int64_t{p.Y} - b.Y0, std::int64_t{b.Y1} - p.Y);
  return Square(dx) + Square(dy);
}
// Squared distance between the nearest points of two boxes.
template <class Box>
std::int64_t GapSq(const Box& a, const Box& b) {
  const std::int64_t dx =
      std::max({std::int64_t{0}, std::int64_t{a.X0} - b.X1, std::int64_t{b.X0} - a.X1});
  const std::int64_t dy =
      std::max({std::int64_t{0}, std::int64_t{a.Y0} - b.Y1, std::int64_t{b.Y0} - a.Y1});
  return Square(dx) + Square(dy);
}

}  // namespace

/// Scratch space of one step: candidate lists stacked by tree depth, their
/// bounds, and the stack of the market tree's walk.
struct TMarketChoice::TWork {
  std::vector<int> Cand;
  std::vector<double> Lo;
  std::vector<double> Hi;
  std::vector<std::pair<int, double>> Stack;
  std::vector<int> GaveUp;  ///< cells that found no market under kNoMarketCost
  double LastHi = 0.0;      ///< highest cost of the last candidate kept by Filter
};

int TMarketChoice::RoundedRootSlow(std::int64_t sq) { return RoundedRoot(sq); }

namespace {

template <class Tree>
int BuildNode(Tree& tree, std::span<const TPoint> points, int begin, int end, int leaf) {
  auto& order = tree.Order;
  typename decltype(tree.Nodes)::value_type node;
  node.Begin = begin;
  node.End = end;
  node.Box = {points[static_cast<std::size_t>(order[static_cast<std::size_t>(begin)])].X,
              points[static_cast<std::size_t>(order[static_cast<std::size_t>(begin)])].Y,
              points[static_cast<std::size_t>(order[static_cast<std::size_t>(begin)])].X,
              points[static_cast<std::size_t>(order[static_cast<std::size_t>(begin)])].Y};
  for (int i = begin; i < end; ++i) {
    const TPoint p = points[static_cast<std::size_t>(order[static_cast<std::size_t>(i)])];
    node.Box.X0 = std::min(node.Box.X0, p.X);
    node.Box.Y0 = std::min(node.Box.Y0, p.Y);
    node.Box.X1 = std::max(node.Box.X1, p.X);
    node.Box.Y1 = std::max(node.Box.Y1, p.Y);
  }
  const int index = static_cast<int>(tree.Nodes.size());
  tree.Nodes.push_back(node);
  const bool onePlace = node.Box.X0 == node.Box.X1 && node.Box.Y0 == node.Box.Y1;
  if (end - begin <= leaf || onePlace) return index;

  // Halve along the wider side; equal coordinates are ordered by index so the
  // tree is the same on every machine.
  const bool alongX = node.Box.X1 - node.Box.X0 >= node.Box.Y1 - node.Box.Y0;
  const int mid = begin + (end - begin) / 2;
  std::nth_element(order.begin() + begin, order.begin() + mid, order.begin() + end,
                   [&](int a, int b) {
                     const TPoint pa = points[static_cast<std::size_t>(a)];
                     const TPoint pb = points[static_cast<std::size_t>(b)];
                     const int ka = alongX ? pa.X : pa.Y;
                     const int kb = alongX ? pb.X : pb.Y;
                     return ka != kb ? ka < kb : a < b;
                   });
  const int left = BuildNode(tree, points, begin, mid, leaf);
  const int right = BuildNode(tree, points, mid, end, leaf);
  tree.Nodes[static_cast<std::size_t>(index)].Left = left;
  tree.Nodes[static_cast<std::size_t>(index)].Right = right;
  return index;
}

template <class Tree>
void BuildTree(Tree& tree, std::span<const TPoint> points, int leaf) {
  tree.Order.resize(points.size());
  std::iota(tree.Order.begin(), tree.Order.end(), 0);
  tree.Nodes.clear();
  if (!points.empty()) BuildNode(tree, points, 0, static_cast<int>(points.size()), leaf);
}

}  // namespace

void TMarketChoice::Prepare(std::span<const TPoint> cells, std::span<const TPoint> markets) {
  Cells.assign(cells.begin(), cells.end());
  Markets.assign(markets.begin(), markets.end());
  BuildTree(CellTree, Cells, 1);
  BuildTree(MarketTree, Markets, kMarketLeaf);
  for (TRecent& recent : Recent) recent.Valid = false;

  // Every distance of this run is between a cell and a market inside the box
  // around both; tabulate the roots up to the longest one.
  RootTable.clear();
  StartNodes.clear();
  StartNodesFar.clear();
  Grid = {};
  if (Cells.empty() || Markets.empty()) return;
  const TBox c = CellTree.Nodes[0].Box;
  const TBox m = MarketTree.Nodes[0].Box;
  const std::int64_t spanX = std::int64_t{std::max(c.X1, m.X1)} - std::min(c.X0, m.X0);
  const std::int64_t spanY = std::int64_t{std::max(c.Y1, m.Y1)} - std::min(c.Y0, m.Y0);
  const std::int64_t longest = Square(spanX) + Square(spanY);
  if (longest < kMaxRootTable) {
    RootTable.resize(static_cast<std::size_t>(longest) + 1);
    for (std::int64_t sq = 0; sq <= longest; ++sq)
      RootTable[static_cast<std::size_t>(sq)] = static_cast<std::uint16_t>(RoundedRoot(sq));
  }

  // Where to start gathering: boxes of cells over which about `worth`
  // markets are spread at the markets' mean density, and at least eight of
  // them so that two threads can share them.
  const double density = static_cast<double>(Markets.size()) /
                         (static_cast<double>(m.X1 - m.X0 + 1) * (m.Y1 - m.Y0 + 1));
  Spacing = std::sqrt(kBucketMarkets / density);
  const auto starts = [&](double worth, std::vector<int>& nodes) {
    nodes.clear();
    std::vector<int> pending{0};
    while (!pending.empty()) {
      const int n = pending.back();
      pending.pop_back();
      const TNode& node = CellTree.Nodes[static_cast<std::size_t>(n)];
      const double area =
          static_cast<double>(node.Box.X1 - node.Box.X0 + 1) * (node.Box.Y1 - node.Box.Y0 + 1);
      if (node.Left < 0 || (area * density <= worth &&
                            static_cast<std::size_t>(node.End - node.Begin) * 8 <= Cells.size())) {
        nodes.push_back(n);
      } else {
        pending.push_back(node.Right);
        pending.push_back(node.Left);
      }
    }
  };
  starts(kStartMarkets, StartNodes);
  starts(kStartMarketsFar, StartNodesFar);

  if (Markets.size() < Cells.size()) return;
  Grid.X0 = m.X0;
  Grid.Y0 = m.Y0;
  Grid.Side = std::max(1, static_cast<int>(std::lround(Spacing)));
  Grid.Cols = (m.X1 - m.X0) / Grid.Side + 1;
  Grid.Rows = (m.Y1 - m.Y0) / Grid.Side + 1;
  const auto bucketOf = [&](TPoint p) {
    return static_cast<std::size_t>((p.Y - Grid.Y0) / Grid.Side) *
               static_cast<std::size_t>(Grid.Cols) +
           static_cast<std::size_t>((p.X - Grid.X0) / Grid.Side);
  };
  Grid.Start.assign(static_cast<std::size_t>(Grid.Cols) * Grid.Rows + 1, 0);
  for (const TPoint p : Markets) ++Grid.Start[bucketOf(p) + 1];
  std::partial_sum(Grid.Start.begin(), Grid.Start.end(), Grid.Start.begin());
  Grid.Market.resize(Markets.size());
  std::vector<int> next(Grid.Start.begin(), Grid.Start.end() - 1);
  for (std::size_t k = 0; k < Markets.size(); ++k)
    Grid.Market[static_cast<std::size_t>(next[bucketOf(Markets[k])]++)] = static_cast<int>(k);
}

// Whether a cell can expect a market near the cheapest price within a
// couple of buckets' worth of distance: whether a good share of the markets
// asks about that price. Then buckets, or small boxes of cells, find each
// cell's market close by; otherwise the cheap markets are few and far, and
// big boxes of cells share the long way to them.
bool TMarketChoice::CheapNearby(std::span<const double> prices, double lowestPrice) const {
  const double near = lowestPrice + 2.0 * Spacing * Rate;
  const auto cheap =
      std::count_if(prices.begin(), prices.end(), [&](double p) { return p <= near; });
  return static_cast<std::size_t>(cheap) * 4 >= prices.size();
}

// The literal choice for cells [first, last), visiting buckets of markets in
// rings around each cell's bucket: every bucket of ring r lies at least
// (r - 1) * Side + 1 pixels away along one axis, so the search ends with the
// first ring whose cheapest possible cost is above the best found. Within
// rings the order differs from list order, so a cost equal to the best wins
// when its market comes earlier in the list.
void TMarketChoice::SearchGrid(std::size_t first, std::size_t last, double lowestPrice,
                               std::vector<int>& gaveUp) const {
  const int side = Grid.Side;
  for (std::size_t c = first; c < last; ++c) {
    const TPoint cell = Cells[c];
    const int bx = FloorDiv(cell.X - Grid.X0, side);
    const int by = FloorDiv(cell.Y - Grid.Y0, side);
    double best = kNoMarketCost;
    int chosen = Choice[c];
    bool found = false;
    const auto visit = [&](int x, int y) {
      const std::size_t b = static_cast<std::size_t>(y) * static_cast<std::size_t>(Grid.Cols) +
                            static_cast<std::size_t>(x);
      if (!(BucketPrice[b] <= best)) return;
      const TBox box{Grid.X0 + x * side, Grid.Y0 + y * side, Grid.X0 + x * side + side - 1,
                     Grid.Y0 + y * side + side - 1};
      if (!(BucketPrice[b] + static_cast<double>(Root(NearSq(box, cell))) * Rate <= best)) return;
      for (int i = Grid.Start[b]; i < Grid.Start[b + 1]; ++i) {
        const int k = Grid.Market[static_cast<std::size_t>(i)];
        const double price = Prices[k];
        if (!(price <= best)) continue;
        const TPoint market = Markets[static_cast<std::size_t>(k)];
        const double distance =
            Root(Square(std::int64_t{market.X} - cell.X) + Square(std::int64_t{market.Y} - cell.Y));
        const double travel = distance * Rate;
        const double cost = price + travel;
        if (cost < best || (found && cost == best && k < chosen)) {
          best = cost;
          chosen = k;
          found = true;
        }
      }
    };
    for (int r = 0;; ++r) {
      if (r > 0) {
        // Rings from here on hold no bucket, or none cheap enough.
        if (bx - (r - 1) <= 0 && bx + (r - 1) >= Grid.Cols - 1 && by - (r - 1) <= 0 &&
            by + (r - 1) >= Grid.Rows - 1)
          break;
        const double low = lowestPrice + static_cast<double>((r - 1) * side + 1) * Rate;
        if (low > best) break;
      }
      for (int y = std::max(by - r, 0); y <= std::min(by + r, Grid.Rows - 1); ++y) {
        if (y == by - r || y == by + r) {
          for (int x = std::max(bx - r, 0); x <= std::min(bx + r, Grid.Cols - 1); ++x) visit(x, y);
        } else {
          if (bx - r >= 0 && bx - r < Grid.Cols) visit(bx - r, y);
          if (bx + r >= 0 && bx + r < Grid.Cols) visit(bx + r, y);
        }
      }
    }
    if (!found) gaveUp.push_back(static_cast<int>(c));
    Choice[c] = chosen;
  }
}

void TMarketChoice::ChooseByScan(double travelRate, std::span<const double> prices,
                                 std::span<int> choice, std::vector<int>& gaveUp) const {
  for (std::size_t c = 0; c < Cells.size(); ++c) {
    const TPoint cell = Cells[c];
    double best = kNoMarketCost;
    int chosen = choice[c];
    for (std::size_t k = 0; k < Markets.size(); ++k) {
      const double distance = RoundedDistance(Markets[k].X - cell.X, Markets[k].Y - cell.Y);
      const double travel = distance * travelRate;
      const double cost = prices[k] + travel;
      if (cost < best) {
        best = cost;
        chosen = static_cast<int>(k);
      }
    }
    if (best == kNoMarketCost) gaveUp.push_back(static_cast<int>(c));
    choice[c] = chosen;
  }
}

const TMarketChoice::TRecent* TMarketChoice::Recall(double travelRate,
                                                    std::span<const double> prices) const {
  for (const TRecent& recent : Recent) {
    if (recent.Valid &&
        std::bit_cast<std::uint64_t>(recent.Rate) == std::bit_cast<std::uint64_t>(travelRate) &&
        recent.Prices.size() == prices.size() &&
        std::memcmp(recent.Prices.data(), prices.data(), prices.size() * sizeof(double)) == 0)
      return &recent;
  }
  return nullptr;
}

void TMarketChoice::Choose(double travelRate, std::span<const double> prices, std::span<int> choice,
                           std::span<int> customers) {
  if (Markets.empty()) {
    std::fill(customers.begin(), customers.end(), 1);
    return;
  }
  if (const TRecent* recent = Recall(travelRate, prices)) {
    // Same inputs, same answer; only the cells that gave up keep whatever
    // they had this time.
    std::size_t from = 0;
    for (const int c : recent->GaveUp) {
      std::copy(recent->Choice.begin() + static_cast<std::ptrdiff_t>(from),
                recent->Choice.begin() + c, choice.begin() + static_cast<std::ptrdiff_t>(from));
      from = static_cast<std::size_t>(c) + 1;
    }
    std::copy(recent->Choice.begin() + static_cast<std::ptrdiff_t>(from), recent->Choice.end(),
              choice.begin() + static_cast<std::ptrdiff_t>(from));
    if (recent->GaveUp.empty()) {
      std::copy(recent->Customers.begin(), recent->Customers.end(), customers.begin());
    } else {
      Count(choice, customers);
    }
    return;
  }

  TRecent& slot = Recent[Older];
  Older = 1 - Older;
  slot.Valid = false;
  slot.GaveUp.clear();
  Search(travelRate, prices, choice, slot.GaveUp);
  Count(choice, customers);
  slot.Rate = travelRate;
  slot.Prices.assign(prices.begin(), prices.end());
  slot.Choice.assign(choice.begin(), choice.end());
  slot.Customers.assign(customers.begin(), customers.end());
  slot.Valid = true;
}

void TMarketChoice::Count(std::span<const int> choice, std::span<int> customers) {
  std::fill(customers.begin(), customers.end(), 1);
  for (const int k : choice) ++customers[static_cast<std::size_t>(k)];
}

void TMarketChoice::Search(double travelRate, std::span<const double> prices, std::span<int> choice,
                           std::vector<int>& gaveUp) {
  // The pruning rests on cost growing with price and with distance, which
  // holds for any finite prices and a finite rate that is not negative.
  const bool ordered =
      std::isfinite(travelRate) && travelRate >= 0.0 &&
      std::all_of(prices.begin(), prices.end(), [](double p) { return std::isfinite(p); });
  if (!ordered) {
    ChooseByScan(travelRate, prices, choice, gaveUp);
    return;
  }
  if (Cells.empty()) return;
  Prices = prices.data();
  Rate = travelRate;
  Choice = choice.data();

  MinPrice.resize(MarketTree.Nodes.size());
  for (std::size_t n = MarketTree.Nodes.size(); n-- > 0;) {
    const TNode& node = MarketTree.Nodes[n];
    if (node.Left >= 0) {
      MinPrice[n] = std::min(MinPrice[static_cast<std::size_t>(node.Left)],
                             MinPrice[static_cast<std::size_t>(node.Right)]);
      continue;
    }
    double low =
        prices[static_cast<std::size_t>(MarketTree.Order[static_cast<std::size_t>(node.Begin)])];
    for (int i = node.Begin + 1; i < node.End; ++i)
      low = std::min(
          low, prices[static_cast<std::size_t>(MarketTree.Order[static_cast<std::size_t>(i)])]);
    MinPrice[n] = low;
  }

  const double lowestPrice = MinPrice[0];
  const bool nearby = CheapNearby(prices, lowestPrice);
  const bool grid = nearby && !Grid.Start.empty();
  const std::vector<int>& startNodes = nearby ? StartNodes : StartNodesFar;
  if (grid) {
    BucketPrice.assign(Grid.Start.size() - 1, std::numeric_limits<double>::infinity());
    for (std::size_t b = 0; b + 1 < Grid.Start.size(); ++b)
      for (int i = Grid.Start[b]; i < Grid.Start[b + 1]; ++i)
        BucketPrice[b] =
            std::min(BucketPrice[b],
                     prices[static_cast<std::size_t>(Grid.Market[static_cast<std::size_t>(i)])]);
  }
  // Cells are independent of one another: with enough of them, a second
  // thread takes the second half of the cells. The result is the same.
  const auto run = [&](std::size_t first, std::size_t last, std::vector<int>& cellsGaveUp) {
    if (grid) {
      SearchGrid(first * Cells.size() / 2, last * Cells.size() / 2, lowestPrice, cellsGaveUp);
      return;
    }
    TWork work;
    work.GaveUp.swap(cellsGaveUp);
    for (std::size_t i = first; i < last; ++i) Gather(work, startNodes[i]);
    work.GaveUp.swap(cellsGaveUp);
  };
  const std::size_t half = grid ? 1 : startNodes.size() / 2;
  if (Cells.size() * Markets.size() >= kThreadPairs && half > 0 &&
      std::thread::hardware_concurrency() > 1) {
    std::vector<int> secondGaveUp;
    std::thread second(run, half, grid ? 2 : startNodes.size(), std::ref(secondGaveUp));
    run(0, half, gaveUp);
    second.join();
    gaveUp.insert(gaveUp.end(), secondGaveUp.begin(), secondGaveUp.end());
  } else {
    run(0, grid ? 2 : startNodes.size(), gaveUp);
  }
  std::sort(gaveUp.begin(), gaveUp.end());
}

// Collects, in list order, every market that could be the choice of a cell in
// a box, walking the market tree and skipping boxes of markets whose cheapest
// price at their nearest distance costs more than what the box's first cell
// pays its previous market from the far corner of the box.
void TMarketChoice::Gather(TWork& work, int cellNode) const {
  const TNode& cells = CellTree.Nodes[static_cast<std::size_t>(cellNode)];
  const TBox box = cells.Box;
  double bound = kNoMarketCost;
  const int previous = Choice[CellTree.Order[static_cast<std::size_t>(cells.Begin)]];
  if (previous >= 0 && previous < static_cast<int>(Markets.size())) {
    const double far = Root(FarSq(box, Markets[static_cast<std::size_t>(previous)]));
    bound = std::min(bound, Prices[previous] + far * Rate);
  }
  // Nearer boxes of markets first: the bound tightens as markets are met, so
  // that far boxes are mostly skipped.
  const std::size_t from = work.Cand.size();
  // (A cost is never below its price, so a price above the bound needs no
  // distance.)
  const auto lowest = [&](int n) {
    const double price = MinPrice[static_cast<std::size_t>(n)];
    if (!(price <= bound)) return price;
    return price + static_cast<double>(
                       Root(GapSq(box, MarketTree.Nodes[static_cast<std::size_t>(n)].Box))) *
                       Rate;
  };
  work.Stack.assign(1, {0, lowest(0)});
  while (!work.Stack.empty()) {
    const auto [n, low] = work.Stack.back();
    work.Stack.pop_back();
    if (!(low <= bound)) continue;
    const TNode& node = MarketTree.Nodes[static_cast<std::size_t>(n)];
    if (node.Left >= 0) {
      const double left = lowest(node.Left);
      const double right = lowest(node.Right);
      if (left <= right) {
        work.Stack.push_back({node.Right, right});
        work.Stack.push_back({node.Left, left});
      } else {
        work.Stack.push_back({node.Left, left});
        work.Stack.push_back({node.Right, right});
      }
      continue;
    }
    for (int i = node.Begin; i < node.End; ++i) {
      const int k = MarketTree.Order[static_cast<std::size_t>(i)];
      if (!(Prices[k] <= bound)) continue;
      const TPoint market = Markets[static_cast<std::size_t>(k)];
      const double lowK = Prices[k] + static_cast<double>(Root(NearSq(box, market))) * Rate;
      if (!(lowK <= bound)) continue;
      work.Cand.push_back(k);
      bound = std::min(bound, Prices[k] + static_cast<double>(Root(FarSq(box, market))) * Rate);
    }
  }
  std::sort(work.Cand.begin() + static_cast<std::ptrdiff_t>(from), work.Cand.end());
  if (cells.End - cells.Begin == 1) {
    ScanCells(work, cellNode, from, work.Cand.size());  // nothing left to narrow down
  } else {
    Descend(work, cellNode, bound, from, work.Cand.size());
  }
  work.Cand.resize(from);
}

// Keeps of the candidates [from, to) those that can still be some cell's first
// cheapest market, appending them in list order, and returns the highest cost
// any cell of the box can end up paying. A market is out when its
// lowest cost over the box is above the highest cost of another market (or of
// the box's bound), or not below the highest cost of an earlier one: that
// earlier market then wins every tie.
double TMarketChoice::Filter(TWork& work, int cellNode, double bound, std::size_t from,
                             std::size_t to) const {
  const TBox box = CellTree.Nodes[static_cast<std::size_t>(cellNode)].Box;
  const std::size_t count = to - from;
  if (work.Lo.size() < count) {
    work.Lo.resize(count);
    work.Hi.resize(count);
  }
  double least = bound;
  for (std::size_t i = 0; i < count; ++i) {
    const int k = work.Cand[from + i];
    const TPoint market = Markets[static_cast<std::size_t>(k)];
    const double price = Prices[k];
    work.Lo[i] = price + static_cast<double>(Root(NearSq(box, market))) * Rate;
    work.Hi[i] = price + static_cast<double>(Root(FarSq(box, market))) * Rate;
    least = std::min(least, work.Hi[i]);
  }
  double earlier = kNoMarketCost;  // giving up comes first and wins ties
  for (std::size_t i = 0; i < count; ++i) {
    if (work.Lo[i] <= least && work.Lo[i] < earlier) {
      work.Cand.push_back(work.Cand[from + i]);
      work.LastHi = work.Hi[i];
    }
    earlier = std::min(earlier, work.Hi[i]);
  }
  return least;
}

// Chooses for the cells of a box from candidates [from, to) that include every
// market that can win there; no cell of the box pays more than `bound`.
void TMarketChoice::Descend(TWork& work, int cellNode, double bound, std::size_t from,
                            std::size_t to) const {
  const TNode& node = CellTree.Nodes[static_cast<std::size_t>(cellNode)];
  const double least = Filter(work, cellNode, bound, from, to);
  const std::size_t end = work.Cand.size();
  const std::size_t count = end - to;
  if (count == 0) {
    // Nothing undercuts giving up: every cell keeps its market.
    for (int i = node.Begin; i < node.End; ++i)
      work.GaveUp.push_back(CellTree.Order[static_cast<std::size_t>(i)]);
  } else if (count == 1 && work.LastHi < kNoMarketCost) {
    const int k = work.Cand[to];
    for (int i = node.Begin; i < node.End; ++i)
      Choice[CellTree.Order[static_cast<std::size_t>(i)]] = k;
  } else if (node.Left < 0 ||
             count * static_cast<std::size_t>(node.End - node.Begin) <= kScanPairs) {
    ScanCells(work, cellNode, to, end);
  } else {
    Descend(work, node.Left, least, to, end);
    Descend(work, node.Right, least, to, end);
  }
  work.Cand.resize(to);
}

// The literal choice for each cell of a box, over candidates [from, to) in
// list order.
void TMarketChoice::ScanCells(TWork& work, int cellNode, std::size_t from, std::size_t to) const {
  const TNode& node = CellTree.Nodes[static_cast<std::size_t>(cellNode)];
  for (int i = node.Begin; i < node.End; ++i) {
    const int c = CellTree.Order[static_cast<std::size_t>(i)];
    const TPoint cell = Cells[static_cast<std::size_t>(c)];
    double best = kNoMarketCost;
    int chosen = Choice[c];
    for (std::size_t j = from; j < to; ++j) {
      const int k = work.Cand[j];
      const TPoint market = Markets[static_cast<std::size_t>(k)];
      const double distance =
          Root(Square(std::int64_t{market.X} - cell.X) + Square(std::int64_t{market.Y} - cell.Y));
      const double travel = distance * Rate;
      const double cost = Prices[k] + travel;
      if (cost < best) {
        best = cost;
        chosen = k;
      }
    }
    if (best == kNoMarketCost) work.GaveUp.push_back(c);
    Choice[c] = chosen;
  }
}
