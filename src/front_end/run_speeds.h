#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

/// A speed a front end can tick at: its key (in lessons and the page), its
/// name in the menus, and the timer's interval (0: back to back).
struct TRunSpeed {
  const char* Key;
  const char* Name;
  int IntervalMs;
};

/// The speeds offered, slowest first; "as designed" is the form's own timer.
inline constexpr std::array<TRunSpeed, 5> kRunSpeeds = {{
    {"1", "1 tick per second", 1000},
    {"10", "10 ticks per second", 100},
    {"100", "100 ticks per second", 10},
    {"designed", "As designed (1 ms timer)", 1},
    {"fast", "As fast as possible", 0},
}};
/// Index of "as designed" in kRunSpeeds.
inline constexpr std::size_t kDesignedSpeed = 3;

/// The index in kRunSpeeds of the speed with that key.
constexpr std::optional<std::size_t> SpeedKeyed(std::string_view key) {
  for (std::size_t i = 0; i < kRunSpeeds.size(); ++i)
    if (key == kRunSpeeds[i].Key) return i;
  return std::nullopt;
}
