#pragma once

#include <cstdint>

namespace platform {

/// The program's pseudo-random generator: a 32-bit linear congruential state
/// (multiplier 134775813, increment 1) that starts at 0 and is never reseeded by
/// itself. A draw with range N yields the upper 32 bits of state * N.
class TRandom {
 public:
  explicit TRandom(std::uint32_t seed = 0) : State(seed) {}

  /// Advances the state and returns a whole number from 0 to range - 1 (range >= 1).
  std::uint32_t Random(std::uint32_t range) {
    State = State * 134775813u + 1u;
    return static_cast<std::uint32_t>((static_cast<std::uint64_t>(State) * range) >> 32);
  }

  std::uint32_t State;
};

}  // namespace platform
