#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "choice_step.h"

/// The last two steps that were searched, and what they were searched from.
/// A step depends on nothing but the rate, the prices and, for a cell with no
/// market below kNoMarketCost, that cell's market before the step; so a step
/// whose rate and prices equal a recent one's bit for bit has that one's
/// answer. A settled run (every step alike, or two taking turns) thus needs
/// no search at all.
class TRecentSteps {
 public:
  /// Forgets every step (a new run).
  void Forget();

  /// When a recent step had this step's rate and prices: writes that step's
  /// choice into `step.Choice`, except that the cells which gave up then keep
  /// what they hold now, writes the customer counts that follow, and returns
  /// true. Otherwise changes nothing and returns false.
  bool Recall(const TChoiceStep& step, std::span<int> customers) const;

  /// What proving a step from a recent one found.
  struct TProof {
    bool Bounded = false;       ///< its rate and prices bound costs (finite, rate not negative)
    bool Any = false;           ///< some cell's answer was proven
    bool All = false;           ///< every cell's was
    bool SamePrices = false;    ///< the recent step had these prices, bit for bit
    std::size_t From = 0;       ///< the recent step proven from
    double LargestPrice = 0.0;  ///< of this step's prices, in magnitude (when bounded)
    double Slack = 0.0;         ///< the most a cost can have moved since that step
  };

  /// For a step that recalls none: proves, cell by cell, that a recent step's
  /// answer is this step's too, from the recent step nearest to it (the one
  /// whose prices and rate moved least). A cell's answer holds when what it
  /// paid then, plus the most a cost can have moved since (every price's
  /// change, the rate's over the longest distance, `longest`, and the
  /// rounding), stays below that step's runner-up bound less as much, and
  /// below giving up; its equals keep losing the tie when no price moved.
  /// Writes each proven cell's market into `step.Choice` and, unless every
  /// cell was proven at the same prices (then KeepProven keeps the step), the
  /// bounds of every cell for this step (a search writes those of the cells
  /// not proven again); lists the cells not proven, ascending, in `unproven`.
  /// Nothing is proven (Any false, and no cell changed) for a rate or prices
  /// that do not bound costs, or without a recent step to prove from.
  TProof Prove(const TChoiceStep& step, double longest, std::vector<int>& unproven) const;

  /// Keeps a searched (or partly proven) step in place of the older of the
  /// two: its rate, prices, choice and customers, the cells that found no
  /// market below kNoMarketCost (ascending), and, for a step whose rate and
  /// prices bound costs (as `proof` says), the bounds it noted (taken from
  /// `paid`, `runner` and `equals`, which are left with the older step's
  /// room).
  void Remember(const TChoiceStep& step, std::span<const int> customers,
                std::span<const int> gaveUp, const TProof& proof, std::vector<double>& paid,
                std::vector<double>& runner, std::vector<std::uint8_t>& equals);

  /// For a step whose every cell was proven from a step with the same
  /// prices: that step becomes this one (its rate, and its bounds widened by
  /// the slack), and its customers are written into `customers`.
  void KeepProven(const TProof& proof, std::span<int> customers, double rate);

 private:
  struct TStep {
    bool Valid = false;
    bool Bounded = false;  ///< Paid, Runner and Equals hold its bounds
    double Rate = 0.0;
    std::vector<double> Prices;
    double LargestPrice = 0.0;  ///< of the prices, in magnitude
    std::vector<int> Choice;
    std::vector<int> Customers;
    std::vector<int> GaveUp;
    /// Per cell, no less than what it pays, and no more than what any other
    /// market but its equals costs it; both before Shift, by which the bounds
    /// widen as the step is kept at other rates (KeepProven).
    std::vector<double> Paid;
    std::vector<double> Runner;
    double Shift = 0.0;
    std::vector<std::uint8_t> Equals;
  };
  std::array<TStep, 2> Steps;
  std::size_t Older = 0;  ///< the entry the next Remember overwrites
};
