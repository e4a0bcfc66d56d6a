#include "status_line.h"

#include <cmath>

TStatusLine StatusLineOf(std::uint32_t steps, bool running, std::optional<double> perSecond,
                         int active) {
  TStatusLine line;
  // The last tick's number, as the timesteps box and the tables count it.
  line.Tick = steps > 0 ? "tick " + std::to_string(steps - 1) : "tick \u2013";
  if (!running) {
    line.Rate = "stopped";
  } else if (!perSecond) {
    line.Rate = "\u2013 ticks/s";
  } else {
    const auto rate = std::llround(*perSecond);
    line.Rate = rate == 1 ? "1 tick/s" : std::to_string(rate) + " ticks/s";
  }
  line.Markets =
      active == 1 ? "1 market with customers" : std::to_string(active) + " markets with customers";
  return line;
}
