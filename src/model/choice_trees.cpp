#include "choice_trees.h"

#include <algorithm>
#include <limits>
#include <numeric>
#include <utility>

namespace {

// A tree node holds at most this many markets before it is split; markets at
// one place share a leaf however many they are.
constexpr int kMarketLeaf = 6;
// A search gathers markets afresh for boxes of cells over about this many
// markets' worth of area: small boxes while cheap markets are everywhere, big
// ones (whose markets are gathered once and narrowed down box by box below)
// while the cheap ones are few and far between.
constexpr double kSmallStartMarkets = 3.0;
constexpr double kBigStartMarkets = 96.0;
// Below this many cell-market pairs the cells of a box are simply scanned.
constexpr std::size_t kScanPairs = 48;

int BuildNode(TBoxTree& tree, std::span<const TPoint> points, int begin, int end, int leaf) {
  auto& order = tree.Order;
  const auto point = [&](int i) {
    return points[static_cast<std::size_t>(order[static_cast<std::size_t>(i)])];
  };
  TBoxTree::TNode node;
  node.Begin = begin;
  node.End = end;
  node.Box = {point(begin).X, point(begin).Y, point(begin).X, point(begin).Y};
  for (int i = begin; i < end; ++i) {
    const TPoint p = point(i);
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

// The boxes of `cells` over which about `worth` markets are spread at
// `density`, and at least eight of them so that two threads can share them.
std::vector<int> StartBoxesOver(const TBoxTree& cells, double density, double worth) {
  std::vector<int> starts;
  const std::size_t cellCount = cells.Order.size();
  std::vector<int> pending{0};
  while (!pending.empty()) {
    const int n = pending.back();
    pending.pop_back();
    const TBoxTree::TNode& node = cells.Nodes[static_cast<std::size_t>(n)];
    const double area =
        static_cast<double>(node.Box.X1 - node.Box.X0 + 1) * (node.Box.Y1 - node.Box.Y0 + 1);
    if (node.Left < 0 || (area * density <= worth &&
                          static_cast<std::size_t>(node.End - node.Begin) * 8 <= cellCount)) {
      starts.push_back(n);
    } else {
      pending.push_back(node.Right);
      pending.push_back(node.Left);
    }
  }
  return starts;
}

// One search over some start boxes: the trees, the step, and scratch space for
// candidate markets stacked by depth of the cell tree.
class TTreeWalk {
 public:
  TTreeWalk(const TBoxTree& cellTree, const TBoxTree& marketTree, std::span<const double> boxPrice,
            const TChoicePlaces& places, const TChoiceStep& step, std::vector<int>& gaveUp)
      : CellTree(cellTree),
        MarketTree(marketTree),
        BoxPrice(boxPrice),
        Places(places),
        Step(step),
        GaveUp(gaveUp) {}

  void Gather(int cellNode);

 private:
  // The lowest cost any cell of a box can end up paying, the highest cost of
  // the last market kept, and the lowest cost a market left out can have.
  struct TNarrowed {
    double Least;
    double LastHi;
    double Dropped;
  };
  // `unmet` is the lowest cost any market left out so far can have there.
  void Descend(int cellNode, double bound, std::size_t from, std::size_t to, double unmet);
  TNarrowed Filter(int cellNode, double bound, std::size_t from, std::size_t to);
  void ScanCells(int cellNode, std::size_t from, std::size_t to, double unmet);
  // Box of cells n, and its cells in Order[Begin..End).
  const TBoxTree::TNode& CellNode(int n) const {
    return CellTree.Nodes[static_cast<std::size_t>(n)];
  }
  int CellAt(int i) const { return CellTree.Order[static_cast<std::size_t>(i)]; }

  const TBoxTree& CellTree;
  const TBoxTree& MarketTree;
  std::span<const double> BoxPrice;
  const TChoicePlaces& Places;
  const TChoiceStep Step;  // a copy: one indirection less in the inner loops
  std::vector<int>& GaveUp;

  std::vector<int> Cand;   ///< candidate markets, one list per depth, each in list order
  std::vector<double> Lo;  ///< per candidate being narrowed: its lowest cost over the box
  std::vector<double> Hi;  ///< and its highest
  std::vector<std::pair<int, double>> Stack;  ///< boxes of markets to visit, with their lowest cost
};

// Collects, in list order, every market that could be the choice of a cell in
// a box, walking the market tree and skipping boxes of markets whose cheapest
// price at their nearest distance costs more than what the box's first cell
// pays its previous market from the far corner of the box.
void TTreeWalk::Gather(int cellNode) {
  const TBoxTree::TNode& cells = CellNode(cellNode);
  const TBox box = cells.Box;
  double bound = kNoMarketCost;
  const int previous = Step.Choice[static_cast<std::size_t>(CellAt(cells.Begin))];
  if (previous >= 0 && previous < static_cast<int>(Places.Markets.size()))
    bound = std::min(bound, Step.CostAt(previous, Places.FarDistance(box, previous)));
  // Nearer boxes of markets first: the bound tightens as markets are met, so
  // that far boxes are mostly skipped.
  const std::size_t from = Cand.size();
  // (A cost is never below its price, so a price above the bound needs no
  // distance.)
  const auto lowest = [&](int n) {
    const double price = BoxPrice[static_cast<std::size_t>(n)];
    if (!(price <= bound)) return price;
    const TBox& markets = MarketTree.Nodes[static_cast<std::size_t>(n)].Box;
    return Cost(price, Places.Roots.Root(GapSq(box, markets)), Step.Rate);
  };
  // What the markets skipped could cost at least, for the runner-up bounds.
  double unmet = std::numeric_limits<double>::infinity();
  Stack.assign(1, {0, lowest(0)});
  while (!Stack.empty()) {
    const auto [n, low] = Stack.back();
    Stack.pop_back();
    if (!(low <= bound)) {
      unmet = std::min(unmet, low);
      continue;
    }
    const TBoxTree::TNode& node = MarketTree.Nodes[static_cast<std::size_t>(n)];
    if (node.Left >= 0) {
      const double left = lowest(node.Left);
      const double right = lowest(node.Right);
      if (left <= right) {
        Stack.push_back({node.Right, right});
        Stack.push_back({node.Left, left});
      } else {
        Stack.push_back({node.Left, left});
        Stack.push_back({node.Right, right});
      }
      continue;
    }
    for (int i = node.Begin; i < node.End; ++i) {
      const int k = MarketTree.Order[static_cast<std::size_t>(i)];
      if (!(Step.Price(k) <= bound)) {
        unmet = std::min(unmet, Step.Price(k));
        continue;
      }
      const double nearest = Step.CostAt(k, Places.NearDistance(box, k));
      if (!(nearest <= bound)) {
        unmet = std::min(unmet, nearest);
        continue;
      }
      Cand.push_back(k);
      bound = std::min(bound, Step.CostAt(k, Places.FarDistance(box, k)));
    }
  }
  std::sort(Cand.begin() + static_cast<std::ptrdiff_t>(from), Cand.end());
  if (cells.End - cells.Begin == 1) {
    ScanCells(cellNode, from, Cand.size(), unmet);  // nothing left to narrow down
  } else {
    Descend(cellNode, bound, from, Cand.size(), unmet);
  }
  Cand.resize(from);
}

// Keeps of the candidates [from, to) those that can still be some cell's first
// cheapest market, appending them in list order. A market is out when its
// lowest cost over the box is above the highest cost of another market (or of
// the box's bound), or above the highest cost of an earlier one. One that can
// only tie with an earlier market would lose every tie, but stays: cell by
// cell it tells its runner-up bound from an equal's.
TTreeWalk::TNarrowed TTreeWalk::Filter(int cellNode, double bound, std::size_t from,
                                       std::size_t to) {
  const TBox box = CellNode(cellNode).Box;
  const std::size_t count = to - from;
  if (Lo.size() < count) {
    Lo.resize(count);
    Hi.resize(count);
  }
  double least = bound;
  for (std::size_t i = 0; i < count; ++i) {
    const int k = Cand[from + i];
    Lo[i] = Step.CostAt(k, Places.NearDistance(box, k));
    Hi[i] = Step.CostAt(k, Places.FarDistance(box, k));
    least = std::min(least, Hi[i]);
  }
  double lastHi = 0.0;
  double dropped = std::numeric_limits<double>::infinity();
  double earlier = kNoMarketCost;  // giving up comes first and wins ties
  for (std::size_t i = 0; i < count; ++i) {
    if (Lo[i] <= least && Lo[i] <= earlier) {
      Cand.push_back(Cand[from + i]);
      lastHi = Hi[i];
    } else {
      dropped = std::min(dropped, Lo[i]);
    }
    earlier = std::min(earlier, Hi[i]);
  }
  return {least, lastHi, dropped};
}

// Chooses for the cells of a box from candidates [from, to) that include every
// market that can win there; no cell of the box pays more than `bound`.
void TTreeWalk::Descend(int cellNode, double bound, std::size_t from, std::size_t to,
                        double unmet) {
  const TBoxTree::TNode& node = CellNode(cellNode);
  const TNarrowed narrowed = Filter(cellNode, bound, from, to);
  unmet = std::min(unmet, narrowed.Dropped);
  const std::size_t end = Cand.size();
  const std::size_t count = end - to;
  if (count == 0) {
    // Nothing undercuts giving up: every cell keeps its market.
    for (int i = node.Begin; i < node.End; ++i) {
      GaveUp.push_back(CellAt(i));
      Step.GaveUp(static_cast<std::size_t>(CellAt(i)));
    }
  } else if (count == 1 && narrowed.LastHi < kNoMarketCost) {
    const int k = Cand[to];
    for (int i = node.Begin; i < node.End; ++i) {
      const auto c = static_cast<std::size_t>(CellAt(i));
      Step.Choice[c] = k;
      Step.Note(c, narrowed.LastHi, {unmet, false});
    }
  } else if (node.Left < 0 ||
             count * static_cast<std::size_t>(node.End - node.Begin) <= kScanPairs) {
    ScanCells(cellNode, to, end, unmet);
  } else {
    Descend(node.Left, narrowed.Least, to, end, unmet);
    Descend(node.Right, narrowed.Least, to, end, unmet);
  }
  Cand.resize(to);
}

// The cost rule itself for each cell of a box, over candidates [from, to) in
// list order.
void TTreeWalk::ScanCells(int cellNode, std::size_t from, std::size_t to, double unmet) {
  const TBoxTree::TNode& node = CellNode(cellNode);
  const std::span<const int> candidates(Cand.data() + from, to - from);
  for (int i = node.Begin; i < node.End; ++i)
    TakeCheapest(Places, Step, static_cast<std::size_t>(CellAt(i)), candidates, unmet, GaveUp);
}

}  // namespace

void TBoxTree::Build(std::span<const TPoint> points, int leaf) {
  Order.resize(points.size());
  std::iota(Order.begin(), Order.end(), 0);
  Nodes.clear();
  if (!points.empty()) BuildNode(*this, points, 0, static_cast<int>(points.size()), leaf);
}

void TTreeSearch::Prepare(const TChoicePlaces& places, double marketDensity) {
  CellTree.Build(places.Cells, 1);
  MarketTree.Build(places.Markets, kMarketLeaf);
  SmallStarts.clear();
  BigStarts.clear();
  SmallStartOf.clear();
  BigStartOf.clear();
  if (places.Cells.empty() || places.Markets.empty()) return;
  SmallStarts = StartBoxesOver(CellTree, marketDensity, kSmallStartMarkets);
  BigStarts = StartBoxesOver(CellTree, marketDensity, kBigStartMarkets);
  const auto startOf = [&](const std::vector<int>& starts, std::vector<int>& of) {
    of.assign(places.Cells.size(), 0);
    for (std::size_t s = 0; s < starts.size(); ++s) {
      const TBoxTree::TNode& node = CellTree.Nodes[static_cast<std::size_t>(starts[s])];
      for (int i = node.Begin; i < node.End; ++i)
        of[static_cast<std::size_t>(CellTree.Order[static_cast<std::size_t>(i)])] =
            static_cast<int>(s);
    }
  };
  startOf(SmallStarts, SmallStartOf);
  startOf(BigStarts, BigStartOf);
}

std::vector<int> TTreeSearch::StartBoxesOf(std::span<const int> cells, bool small) const {
  const std::vector<int>& starts = small ? SmallStarts : BigStarts;
  const std::vector<int>& of = small ? SmallStartOf : BigStartOf;
  std::vector<char> wanted(starts.size(), 0);
  for (const int c : cells) wanted[static_cast<std::size_t>(of[static_cast<std::size_t>(c)])] = 1;
  std::vector<int> boxes;
  for (std::size_t s = 0; s < starts.size(); ++s)
    if (wanted[s]) boxes.push_back(starts[s]);
  return boxes;
}

double TTreeSearch::PriceBoxes(std::span<const double> prices) {
  BoxPrice.resize(MarketTree.Nodes.size());
  // Children come after their parents: from the last node back, every child
  // is priced before its parent.
  for (std::size_t n = MarketTree.Nodes.size(); n-- > 0;) {
    const TBoxTree::TNode& node = MarketTree.Nodes[n];
    if (node.Left >= 0) {
      BoxPrice[n] = std::min(BoxPrice[static_cast<std::size_t>(node.Left)],
                             BoxPrice[static_cast<std::size_t>(node.Right)]);
      continue;
    }
    const auto price = [&](int i) {
      return prices[static_cast<std::size_t>(MarketTree.Order[static_cast<std::size_t>(i)])];
    };
    double low = price(node.Begin);
    for (int i = node.Begin + 1; i < node.End; ++i) low = std::min(low, price(i));
    BoxPrice[n] = low;
  }
  return BoxPrice.empty() ? 0.0 : BoxPrice[0];
}

void TTreeSearch::Search(const TChoicePlaces& places, const TChoiceStep& step,
                         std::span<const int> starts, std::vector<int>& gaveUp) const {
  TTreeWalk walk(CellTree, MarketTree, BoxPrice, places, step, gaveUp);
  for (const int start : starts) walk.Gather(start);
}
