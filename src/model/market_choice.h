#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "choice_cost.h"
#include "choice_grid.h"
#include "choice_recall.h"
#include "choice_space.h"
#include "choice_step.h"
#include "choice_threads.h"
#include "choice_trees.h"

/// The three parameters a tick reads: the choice step's travel rate, and the
/// product cost and scale the markets reprice with.
struct TChoiceParams {
  double Scale = 1.0;
  double TravelRate = 0.05;
  int ProdCost = 100;
};

/// The choice step of the model: every cell buys where price plus travel cost
/// is lowest (the rule in choice_cost.h: for each cell, the first market in
/// list order with the strictly lowest cost below kNoMarketCost; a cell with
/// none keeps its previous market).
///
/// The answer is always that of scanning every market for every cell; what
/// works it out depends on the step. A step equal to one of the last two is
/// recalled (TRecentSteps). Otherwise the cells whose answer at a recent step
/// is proven to hold by the bounds that step's search left (most, when prices
/// and the rate moved little) keep it, and the others are searched: with at least as many
/// markets as cells and cheap markets everywhere by buckets of markets
/// (TBucketGrid), else by two trees of boxes (TTreeSearch), and for a rate or
/// prices that their bounds cannot trust (negative or not finite) by scanning
/// every market. Big searches are shared between two threads (TWorkSplit).
/// Cells and markets never move within a run, so what depends only on their
/// places is prepared once per run.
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

  /// How searches are spread over threads (TChoiceThreads::ByWork unless set).
  void SetThreads(TChoiceThreads threads) { Split.Threads = threads; }

  /// The cells of the run, as prepared.
  int CellCount() const { return static_cast<int>(Places.Cells.size()); }
  /// The markets of the run, as prepared.
  int MarketCount() const { return static_cast<int>(Places.Markets.size()); }

 private:
  // Searches every cell, or only `cells` (ascending) and the cells that share
  // their start boxes; `bounded` when the rate and prices bound costs (else
  // every market is scanned for every cell).
  void Search(const TChoiceStep& step, bool bounded, std::span<const int> cells = {});
  bool CheapNearby(const TChoiceStep& step, double lowestPrice) const;

  TChoicePlaces Places;
  TRecentSteps Recent;
  TTreeSearch Trees;
  TBucketGrid Grid;
  TWorkSplit Split;
  /// Side of a square that holds a few markets at their mean density.
  double Spacing = 1.0;
  /// The cells that gave up in the step being searched (kept to reuse its room).
  std::vector<int> GaveUp;
  /// The longest distance between a cell and a market of the run.
  double Longest = 0.0;
  /// What each cell pays at most, and its runner-up bounds, in the step being
  /// searched.
  std::vector<double> Paid;
  std::vector<double> Runner;
  std::vector<std::uint8_t> Equals;
  /// The cells whose answers a recent step did not prove.
  std::vector<int> Unproven;
};
