#include "tick_rate.h"

#include <algorithm>

namespace {

constexpr double kNsPerSecond = 1e9;

}  // namespace

void TTickRate::Restart() {
  Started = false;
  Ticks = 0;
  Rate.reset();
}

void TTickRate::Ticked(std::int64_t ns) {
  if (!Started) {
    Started = true;
    StartNs = ns;
    Ticks = 0;
    return;
  }
  ++Ticks;
  if (ns - StartNs < Stretch) return;
  Rate = static_cast<double>(Ticks) * kNsPerSecond / static_cast<double>(ns - StartNs);
  StartNs = ns;
  Ticks = 0;
}

std::optional<double> TTickRate::PerSecond(std::int64_t ns) const {
  if (!Rate) return std::nullopt;
  // Were the next tick done now, the ticks since the last stretch would come
  // at this rate: a run that stalls reads no faster than that.
  const std::int64_t since = ns - StartNs;
  if (since < Stretch) return Rate;
  return std::min(*Rate,
                  static_cast<double>(Ticks + 1) * kNsPerSecond / static_cast<double>(since));
}
