#include "choice_recall.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "bits.h"

void TRecentSteps::Forget() {
  for (TStep& s : Steps) s.Valid = false;
}

bool TRecentSteps::Recall(const TChoiceStep& step, std::span<int> customers) const {
  // Compares bits, not values: 0.0 and -0.0 count as different.
  const auto same = [&](const TStep& s) {
    return s.Valid &&
           platform::BitCast<std::uint64_t>(s.Rate) ==
               platform::BitCast<std::uint64_t>(step.Rate) &&
           s.Prices.size() == step.Prices.size() &&
           std::memcmp(s.Prices.data(), step.Prices.data(), step.Prices.size() * sizeof(double)) ==
               0;
  };
  const auto found = std::find_if(Steps.begin(), Steps.end(), same);
  if (found == Steps.end()) return false;

  // Same inputs, same answer; only the cells that gave up keep whatever they
  // have this time.
  const TStep& recent = *found;
  // Copies the runs between cells that gave up, which needs GaveUp ascending: with 2 and 5 in it,
  // cells 0-1, 3-4 and 6 onwards are written.
  std::size_t from = 0;
  for (const int c : recent.GaveUp) {
    std::copy(recent.Choice.begin() + static_cast<std::ptrdiff_t>(from), recent.Choice.begin() + c,
              step.Choice.begin() + static_cast<std::ptrdiff_t>(from));
    from = static_cast<std::size_t>(c) + 1;
  }
  std::copy(recent.Choice.begin() + static_cast<std::ptrdiff_t>(from), recent.Choice.end(),
            step.Choice.begin() + static_cast<std::ptrdiff_t>(from));
  if (recent.GaveUp.empty()) {
    std::copy(recent.Customers.begin(), recent.Customers.end(), customers.begin());
  } else {
    // The kept markets may differ from those held back then, so the stored counts may not fit.
    CountCustomers(step.Choice, customers);
  }
  return true;
}

void TRecentSteps::Remember(const TChoiceStep& step, std::span<const int> customers,
                            std::span<const int> gaveUp, const TProof& proof,
                            std::vector<double>& paid, std::vector<double>& runner,
                            std::vector<std::uint8_t>& equals) {
  TStep& slot = Steps[Older];
  Older = 1 - Older;
  slot.Rate = step.Rate;
  slot.Prices.assign(step.Prices.begin(), step.Prices.end());
  slot.Choice.assign(step.Choice.begin(), step.Choice.end());
  slot.Customers.assign(customers.begin(), customers.end());
  slot.GaveUp.assign(gaveUp.begin(), gaveUp.end());
  slot.Bounded = proof.Bounded;
  slot.LargestPrice = proof.LargestPrice;
  slot.Paid.swap(paid);
  slot.Runner.swap(runner);
  slot.Equals.swap(equals);
  slot.Shift = 0.0;
  slot.Valid = true;
}

void TRecentSteps::KeepProven(const TProof& proof, std::span<int> customers, double rate) {
  // Every cell kept the market it had at that step, at the same prices: the
  // step is that one at another rate, its bounds wider by the slack.
  TStep& slot = Steps[proof.From];
  slot.Rate = rate;
  slot.Shift += proof.Slack;
  std::copy(slot.Customers.begin(), slot.Customers.end(), customers.begin());
  Older = 1 - proof.From;
}

TRecentSteps::TProof TRecentSteps::Prove(const TChoiceStep& step, double longest,
                                         std::vector<int>& unproven) const {
  TProof proof;
  if (!std::isfinite(step.Rate) || step.Rate < 0.0) return proof;
  // The recent step whose costs can have moved least, and by how much at
  // most: every price's change, the rate's over the longest distance, and the
  // rounding of each cost (two operations, then and now: far less than a
  // 1e-14th of the largest price and travel either way). Nearer rates first:
  // a step whose prices are these needs no other look.
  std::array<std::size_t, 2> byRate{0, 1};
  if (std::abs(step.Rate - Steps[1].Rate) < std::abs(step.Rate - Steps[0].Rate))
    std::swap(byRate[0], byRate[1]);
  double slack = std::numeric_limits<double>::infinity();
  for (const std::size_t i : byRate) {
    const TStep& s = Steps[i];
    if (!s.Valid || !s.Bounded || s.Prices.size() != step.Prices.size() ||
        s.Runner.size() != step.Choice.size())
      continue;
    const bool same =
        std::memcmp(s.Prices.data(), step.Prices.data(), step.Prices.size() * sizeof(double)) == 0;
    double moved = 0.0;
    double largest = s.LargestPrice;  // of this step's prices
    if (!same) {
      std::uint64_t notFinite = 0;
      largest = 0.0;
      for (std::size_t k = 0; k < s.Prices.size(); ++k) {
        const double price = step.Prices[k];
        notFinite |= NotFinite(price);
        moved = std::max(moved, std::abs(price - s.Prices[k]));
        largest = std::max(largest, std::abs(price));
      }
      if (notFinite != 0) return {};
    }
    const double rounding =
        1e-14 * (std::max(largest, s.LargestPrice) + longest * std::max(step.Rate, s.Rate));
    const double most = moved + longest * std::abs(step.Rate - s.Rate) + rounding;
    if (most < slack) {
      slack = most;
      proof.From = i;
      proof.SamePrices = same;
      proof.LargestPrice = largest;
    }
    if (same) break;
  }
  if (!std::isfinite(slack)) return {};
  proof.Bounded = true;

  // A cell keeps its market when what it can pay there now stays below what
  // any other market can cost it now, and below giving up. Its equals lose
  // the tie to it as long as the prices are the same.
  const TStep& s = Steps[proof.From];
  const std::size_t cells = step.Choice.size();
  const double shift = s.Shift + slack;
  unproven.resize(cells);
  // Plain pointers: the bytes written to Equals could otherwise be any of
  // the spans' and vectors' own members, to be read again at every cell.
  const double* const thenPaid = s.Paid.data();
  const double* const thenRunner = s.Runner.data();
  const std::uint8_t* const thenEquals = s.Equals.data();
  const int* const thenChoice = s.Choice.data();
  int* const choice = step.Choice.data();
  int* const left = unproven.data();
  const bool samePrices = proof.SamePrices;
  std::size_t leftCount = 0;
  for (std::size_t c = 0; c < cells; ++c) {
    const double paid = thenPaid[c] + shift;
    const double runner = thenRunner[c] - shift;
    const bool holds = paid < runner && paid < kNoMarketCost && (samePrices || thenEquals[c] == 0);
    choice[c] = holds ? thenChoice[c] : choice[c];
    left[leftCount] = static_cast<int>(c);
    leftCount += holds ? 0 : 1;
  }
  unproven.resize(leftCount);
  proof.Any = leftCount < cells;
  proof.All = leftCount == 0;
  proof.Slack = slack;
  // Unless the step is that one at another rate (KeepProven), every cell's
  // bounds for this step; a search writes those of the cells left again.
  if (proof.Any && !(proof.All && samePrices)) {
    double* const paidNow = step.Paid.data();
    double* const runnerNow = step.Runner.data();
    std::uint8_t* const equalsNow = step.Equals.data();
    for (std::size_t c = 0; c < cells; ++c) {
      paidNow[c] = thenPaid[c] + shift;
      runnerNow[c] = thenRunner[c] - shift;
      equalsNow[c] = thenEquals[c];
    }
  }
  return proof;
}
