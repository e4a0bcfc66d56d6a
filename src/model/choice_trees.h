#pragma once

#include <span>
#include <vector>

#include "choice_space.h"
#include "choice_step.h"

/// A tree of boxes over points: node 0 holds every point, and an inner node's
/// two children split its points in halves across its wider side.
struct TBoxTree {
  /// The points Order[Begin..End) and the box around them.
  struct TNode {
    TBox Box;        ///< around the node's points
    int Begin = 0;   ///< the node's points begin here in Order
    int End = 0;     ///< and end before here
    int Left = -1;   ///< first child, -1 for a leaf
    int Right = -1;  ///< second child, -1 for a leaf
  };
  std::vector<int> Order;    ///< point indices, grouped by node
  std::vector<TNode> Nodes;  ///< parents before their children

  /// Builds the tree over `points`: a node of at most `leaf` points, or of
  /// points that all lie at one place, is a leaf.
  void Build(std::span<const TPoint> points, int leaf);
};

/// The choice step by two trees of boxes, one over the cells and one over the
/// markets. A cost only grows with price and with distance, so for a box of
/// cells and a box of markets the cheapest price at the boxes' nearest
/// distance bounds every cost between them from below, and a market's price
/// at its farthest distance bounds its costs from above. A search starts from
/// boxes of cells, gathers the markets that can win there from the market
/// tree, nearest boxes first, and narrows them down box by box of the cell
/// tree until one market is left or the few left are compared cell by cell.
/// Sound for finite prices and a finite rate that is not negative.
class TTreeSearch {
 public:
  /// Builds both trees, and the boxes of cells searches start from: small
  /// ones over about three markets' worth of area at `marketDensity`
  /// (markets per square pixel), big ones over about 96.
  void Prepare(const TChoicePlaces& places, double marketDensity);

  /// Works out each box of markets' cheapest price (once per step, before
  /// Search), and returns the cheapest of all.
  double PriceBoxes(std::span<const double> prices);

  /// Boxes of cells to start from while cheap markets are everywhere: each
  /// finds its few markets close by.
  std::span<const int> SmallStartBoxes() const { return SmallStarts; }
  /// Boxes of cells to start from while cheap markets are few and far: each
  /// gathers them once and narrows them down box by box.
  std::span<const int> BigStartBoxes() const { return BigStarts; }
  /// The start boxes (small or big ones) that hold some of `cells`, in the
  /// order of the boxes.
  std::vector<int> StartBoxesOf(std::span<const int> cells, bool small) const;

  /// Chooses for every cell in the boxes `starts` (start boxes), noting
  /// their runner-up bounds, and appends the cells that find no market below
  /// kNoMarketCost to `gaveUp`.
  void Search(const TChoicePlaces& places, const TChoiceStep& step, std::span<const int> starts,
              std::vector<int>& gaveUp) const;

 private:
  TBoxTree CellTree;
  TBoxTree MarketTree;
  std::vector<int> SmallStarts;
  std::vector<int> BigStarts;
  std::vector<int> SmallStartOf;  ///< per cell, its box's place in SmallStarts
  std::vector<int> BigStartOf;    ///< and in BigStarts
  std::vector<double> BoxPrice;   ///< per node of MarketTree, as PriceBoxes left it
};
