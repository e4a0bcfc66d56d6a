#pragma once

#include <cstdint>
#include <optional>

/// Ticks per second as a run goes: measured from one tick to a later one at
/// least a stretch of time apart, so that a slow run reads its rate exactly
/// (1 tick per second, not 0 or 2 by where a look at the clock falls), and a
/// run that stalls reads lower and lower.
class TTickRate {
 public:
  /// Measures over stretches of at least `stretchNs` nanoseconds.
  explicit TTickRate(std::int64_t stretchNs) : Stretch(stretchNs) {}

  /// Forgets what was measured: the run starts, stops or changes speed.
  void Restart();
  /// A tick was done at `ns`, on a clock that only goes forward.
  void Ticked(std::int64_t ns);
  /// Ticks per second at `ns`: over the last stretch measured, or less when
  /// the ticks since it came slower than that; nothing before a stretch.
  std::optional<double> PerSecond(std::int64_t ns) const;

 private:
  std::int64_t Stretch;
  bool Started = false;
  std::int64_t StartNs = 0;  ///< the tick the stretch under way starts at
  std::uint64_t Ticks = 0;   ///< ticks since then
  std::optional<double> Rate;
};
