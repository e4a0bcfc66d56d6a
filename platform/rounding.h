#pragma once

#include <cmath>
#include <cstdint>

namespace platform {

/// Rounds to the nearest integer, ties to even (2.5 gives 2, 3.5 gives 4).
/// Every float-to-integer conversion of the program goes through here.
inline std::int64_t Round(double value) {
  // nearbyint follows the current rounding mode, which is round-to-nearest-even
  // unless someone changed it; do not rely on that and use the explicit form.
  const double floor = std::floor(value);
  const double diff = value - floor;
  double result = floor;
  if (diff > 0.5 || (diff == 0.5 && std::fmod(floor, 2.0) != 0.0)) result = floor + 1.0;
  return static_cast<std::int64_t>(result);
}

}  // namespace platform
