#pragma once

#include <array>
#include <cstddef>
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

  /// Keeps a searched step in place of the older of the two: its rate,
  /// prices, choice and customers, and the cells that found no market below
  /// kNoMarketCost (ascending).
  void Remember(const TChoiceStep& step, std::span<const int> customers,
                std::span<const int> gaveUp);

 private:
  struct TStep {
    bool Valid = false;
    double Rate = 0.0;
    std::vector<double> Prices;
    std::vector<int> Choice;
    std::vector<int> Customers;
    std::vector<int> GaveUp;
  };
  std::array<TStep, 2> Steps;
  std::size_t Older = 0;  ///< the entry the next Remember overwrites
};
