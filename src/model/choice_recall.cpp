/*
 * Answers a repeated step from memory instead of searching again. Remember fills two slots in
 * turn, and Recall compares the rate and prices with both. The places of cells and markets are not
 * compared, so Forget must be called when they change.
 */
#include "choice_recall.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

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
                            std::span<const int> gaveUp) {
  TStep& slot = Steps[Older];
  Older = 1 - Older;
  slot.Rate = step.Rate;
  slot.Prices.assign(step.Prices.begin(), step.Prices.end());
  slot.Choice.assign(step.Choice.begin(), step.Choice.end());
  slot.Customers.assign(customers.begin(), customers.end());
  slot.GaveUp.assign(gaveUp.begin(), gaveUp.end());
  slot.Valid = true;
}
