#include "tick_rate.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "status_line.h"

namespace {

constexpr std::int64_t kMs = 1000000;

TEST(TickRate, ASteadyRunReadsItsRateWhereverTheLookFalls) {
  // Ticks every `Every` ms, looked at every 250 ms (as the status bar does),
  // measured over stretches of 500 ms: every look after the first stretch
  // reads the rate itself.
  const struct {
    std::int64_t Every;
    double Rate;
  } cases[] = {{1000, 1.0}, {100, 10.0}, {10, 100.0}, {3, 1000.0 / 3}, {700, 1000.0 / 700}};
  for (const auto& c : cases) {
    TTickRate rate(500 * kMs);
    std::int64_t nextTick = 0;
    for (std::int64_t look = 0; look <= 20000; look += 250) {
      for (; nextTick <= look; nextTick += c.Every) rate.Ticked(nextTick * kMs);
      if (look >= 500 + 2 * c.Every) {
        EXPECT_DOUBLE_EQ(rate.PerSecond(look * kMs).value_or(0), c.Rate)
            << c.Every << " ms, at " << look;
      }
    }
  }
}

TEST(TickRate, ReadsNothingBeforeAStretchAndLessWhenTheTicksStall) {
  TTickRate rate(500 * kMs);
  EXPECT_EQ(rate.PerSecond(0), std::nullopt);
  for (std::int64_t t = 0; t <= 1000; t += 10) rate.Ticked(t * kMs);
  EXPECT_EQ(rate.PerSecond(1000 * kMs), 100.0);
  EXPECT_EQ(rate.PerSecond(1400 * kMs), 100.0);  // the next stretch is under way
  EXPECT_EQ(rate.PerSecond(3000 * kMs), 0.5);    // a tick due since 1 s: 1 in 2 s at best
  rate.Ticked(3000 * kMs);
  EXPECT_EQ(rate.PerSecond(3000 * kMs), 0.5);

  rate.Restart();  // a start, a stop or another speed
  EXPECT_EQ(rate.PerSecond(3001 * kMs), std::nullopt);
  rate.Ticked(4000 * kMs);
  EXPECT_EQ(rate.PerSecond(4200 * kMs), std::nullopt);
  rate.Ticked(4600 * kMs);
  EXPECT_EQ(rate.PerSecond(4700 * kMs), 1000.0 / 600);
}

// What the status line says, the same in the window and on the page.
TEST(StatusLine, SaysTheLastTickTheRateAndTheMarketsInWords) {
  const struct {
    std::uint32_t Steps;
    bool Running;
    std::optional<double> Rate;
    int Active;
    const char* Tick;
    const char* RateText;
    const char* Markets;
  } cases[] = {
      {0, false, std::nullopt, 0, "tick \u2013", "stopped", "0 markets with customers"},
      {1, true, std::nullopt, 1, "tick 0", "\u2013 ticks/s", "1 market with customers"},
      {42, true, 1.2, 10, "tick 41", "1 tick/s", "10 markets with customers"},
      {42, true, 812.5, 2, "tick 41", "813 ticks/s", "2 markets with customers"},
      {42, false, 812.5, 2, "tick 41", "stopped", "2 markets with customers"},
  };
  for (const auto& c : cases) {
    const TStatusLine line = StatusLineOf(c.Steps, c.Running, c.Rate, c.Active);
    EXPECT_EQ(line.Tick, c.Tick);
    EXPECT_EQ(line.Rate, c.RateText);
    EXPECT_EQ(line.Markets, c.Markets);
  }
}

}  // namespace
