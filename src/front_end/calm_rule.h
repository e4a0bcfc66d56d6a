#pragma once

#include <cstdint>

class TWorld;

/// When a picture is shown calmly. Below scale 1 every cell may change market
/// at every tick, so that the map alternates between two states and the
/// picture flashes at the screen's rate. The rule tells such alternation from
/// the markets' customers (the map two ticks ago is the map now, and the last
/// tick's differs) and, while it lasts, lets a new picture be shown at most
/// three times a second; a map that stops alternating shows every tick again.
/// The window and the page follow the same rule; it changes only what is
/// shown, never the run.
class TCalmRule {
 public:
  /// The fewest ticks in a row that alternate before the map counts as
  /// alternating, and the least time between two pictures shown calmly.
  static constexpr int kFlipsToTell = 4;
  static constexpr std::int64_t kCalmMs = 334;

  /// A setup was done: nothing alternates yet, and nothing is held.
  void SetUp();
  /// A tick of `world` was done at `nowMs` (a clock that only goes forward):
  /// true when a picture shown calmly should now be taken anew (the one held
  /// is old enough, or nothing is held yet).
  bool Ticked(const TWorld& world, std::int64_t nowMs);
  /// A picture was taken to be shown calmly at `nowMs` for another reason
  /// (the calm picture was just turned on): the next comes kCalmMs later.
  void Taken(std::int64_t nowMs) {
    Held = true;
    HeldAtMs = nowMs;
  }
  /// True while the map alternates between two states.
  bool Alternating() const { return Flips >= kFlipsToTell; }

 private:
  std::uint64_t Before = 0;  ///< the map's hash two ticks ago
  std::uint64_t Last = 0;    ///< and one tick ago
  int Flips = 0;             ///< ticks in a row that went back to the map before the last
  bool Held = false;         ///< a calm picture is being held
  std::int64_t HeldAtMs = 0;
};
