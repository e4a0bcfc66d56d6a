/*
 * Tallies choices unchecked, so each must index customers: 0, 2, 2 gives 2, 1, 3.
 */
#include "choice_step.h"

#include <algorithm>

void CountCustomers(std::span<const int> choice, std::span<int> customers) {
  std::fill(customers.begin(), customers.end(), 1);
  for (const int k : choice) ++customers[static_cast<std::size_t>(k)];
}
