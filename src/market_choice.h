#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

/// A point in pixels of the drawing area.
struct TPoint {
  int X = 0;
  int Y = 0;
};

/// The three parameters a choice step reads.
struct TChoiceParams {
  double Scale = 1.0;
  double TravelRate = 0.05;
  int ProdCost = 100;
};

/// A cell gives up on every market whose cost is not below this (the largest
/// 32-bit signed integer divided by ten).
constexpr double kNoMarketCost = 214748364.0;

/// The choice step of the model: every cell buys where price plus travel cost
/// is lowest. Cells and markets never move within a run, so what depends only
/// on their positions is prepared once per run.
///
/// For each cell, in list order of the markets, cost_k = price_k + d_k * rate
/// (each operation rounded to double, d_k the rounded Euclidean distance); the
/// cell takes the first market with the strictly lowest cost below
/// kNoMarketCost, and keeps its previous market when none is below it.
///
/// The answer is the same as scanning every market for every cell, but most
/// markets are never looked at: cells and markets are each kept in a tree of
/// boxes, and since a cost only grows with price and distance, a whole box of
/// markets whose cheapest price at its nearest distance already costs more than
/// what a box of cells can get elsewhere is skipped. With more markets than
/// cells and cheap markets everywhere, markets are looked up instead in square
/// buckets, in rings around each cell.
///
/// A step depends only on the rate, the prices and, for cells with no market
/// under kNoMarketCost, the previous choice. The results of the last two steps
/// are kept: a step whose rate and prices match one of them bit for bit takes
/// its choice from there (a run that has settled, or that swings between two
/// states, costs no search at all).
class TMarketChoice {
 public:
  /// Prepares a run: the cells' centres (any order; results follow that order)
  /// and the markets' positions in list order.
  void Prepare(std::span<const TPoint> cells, std::span<const TPoint> markets);

  /// One step. `choice` holds each cell's market index from the previous step
  /// and receives the new one; `customers` receives, per market, one more than
  /// the number of cells that chose it. `prices` are the markets' prices from
  /// the previous step.
  void Choose(double travelRate, std::span<const double> prices, std::span<int> choice,
              std::span<int> customers);

  int CellCount() const { return static_cast<int>(Cells.size()); }
  int MarketCount() const { return static_cast<int>(Markets.size()); }

 private:
  /// A box of points, corners included.
  struct TBox {
    int X0 = 0, Y0 = 0, X1 = -1, Y1 = -1;
  };
  /// A node of a tree of boxes over points: the points Order[Begin..End) lie in
  /// Box; an inner node has two children, which split its points in halves.
  struct TNode {
    TBox Box;
    int Begin = 0;
    int End = 0;
    int Left = -1;  ///< first child, -1 for a leaf
    int Right = -1;
  };
  struct TTree {
    std::vector<int> Order;    ///< point indices, grouped by node
    std::vector<TNode> Nodes;  ///< parents before their children; node 0 is the root
  };

  /// Rounded distance for a squared distance, exactly as the cells measure it.
  int Root(std::int64_t sq) const {
    return sq < static_cast<std::int64_t>(RootTable.size())
               ? RootTable[static_cast<std::size_t>(sq)]
               : RoundedRootSlow(sq);
  }
  static int RoundedRootSlow(std::int64_t sq);

  /// Scans every market for every cell: for parameters the pruning cannot
  /// vouch for (a negative or non-finite rate, a price that is not finite).
  void ChooseByScan(double travelRate, std::span<const double> prices, std::span<int> choice,
                    std::vector<int>& gaveUp) const;

  struct TWork;
  void Gather(TWork& work, int cellNode) const;
  void Descend(TWork& work, int cellNode, double bound, std::size_t from, std::size_t to) const;
  double Filter(TWork& work, int cellNode, double bound, std::size_t from, std::size_t to) const;
  void ScanCells(TWork& work, int cellNode, std::size_t from, std::size_t to) const;
  void SearchGrid(std::size_t first, std::size_t last, double lowestPrice,
                  std::vector<int>& gaveUp) const;
  bool CheapNearby(std::span<const double> prices, double lowestPrice) const;
  void Search(double travelRate, std::span<const double> prices, std::span<int> choice,
              std::vector<int>& gaveUp);

  /// The outcome of a recent step, and what it was worked out from.
  struct TRecent {
    bool Valid = false;
    double Rate = 0.0;
    std::vector<double> Prices;
    std::vector<int> Choice;
    std::vector<int> Customers;
    std::vector<int> GaveUp;  ///< cells that found no market under kNoMarketCost, ascending
  };
  static void Count(std::span<const int> choice, std::span<int> customers);
  const TRecent* Recall(double travelRate, std::span<const double> prices) const;
  std::array<TRecent, 2> Recent;
  std::size_t Older = 0;  ///< the entry the next search overwrites

  std::vector<TPoint> Cells;
  std::vector<TPoint> Markets;
  TTree CellTree;
  TTree MarketTree;
  /// Cell nodes where a step starts gathering markets from the market tree:
  /// small enough to hold only a few markets' worth of area.
  std::vector<int> StartNodes;
  std::vector<int> StartNodesFar;  ///< bigger boxes, for when cheap markets are far apart
  /// Side of a square that holds a few markets at their mean density.
  double Spacing = 1.0;
  /// The markets by square buckets of their area, row by row, when there are
  /// at least as many markets as cells.
  struct TGrid {
    int X0 = 0, Y0 = 0, Side = 1, Cols = 0, Rows = 0;
    std::vector<int> Start;   ///< where each bucket's markets begin in Market; one more at the end
    std::vector<int> Market;  ///< market indices, bucket by bucket, ascending within each
  };
  TGrid Grid;
  std::vector<double> BucketPrice;  ///< per bucket: its cheapest price this step
  /// Rounded root of every squared distance that occurs in this run (when the
  /// area is of a sensible size).
  std::vector<std::uint16_t> RootTable;

  // Per-step state, kept to avoid reallocating every tick.
  std::vector<double> MinPrice;  ///< per market node: its cheapest price
  const double* Prices = nullptr;
  double Rate = 0.0;
  int* Choice = nullptr;
};
