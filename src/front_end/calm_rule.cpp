#include "calm_rule.h"

#include "world.h"

namespace {

// The market structure after a tick: every market's customers, hashed. Two
// ticks with the same map have the same; an alternating map gives two values
// by turns.
std::uint64_t MapHash(const TWorld& world) {
  std::uint64_t hash = 1469598103934665603ull;  // FNV-1a
  for (const auto& market : world.Markets()) {
    hash ^= static_cast<std::uint64_t>(market->Customers);
    hash *= 1099511628211ull;
  }
  return hash;
}

}  // namespace

void TCalmRule::SetUp() {
  Before = Last = 0;
  Flips = 0;
  Held = false;
}

bool TCalmRule::Ticked(const TWorld& world, std::int64_t nowMs) {
  const std::uint64_t now = MapHash(world);
  Flips = now == Before && now != Last ? Flips + 1 : 0;
  Before = Last;
  Last = now;
  if (!Alternating()) {
    Held = false;
    return false;
  }
  if (Held && nowMs - HeldAtMs < kCalmMs) return false;
  Held = true;
  HeldAtMs = nowMs;
  return true;
}
