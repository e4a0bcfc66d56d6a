#pragma once

#include <array>

// Worlds to start a class from: run files shipped with the program (in its
// resources, from examples/runs/), each with a sentence on what to watch.

struct TExample {
  const char* File;   ///< in examples/runs/ and the resources' /examples/
  const char* Title;  ///< the menu entry
  const char* Watch;  ///< what to watch, for the status bar and the entry's tooltip
};

inline constexpr std::array<TExample, 4> kExamples = {{
    {"one-market-takes-all.csv", "One market takes all",
     "Scale 1.3: a market that gains customers gets cheaper and takes its neighbours' cells, "
     "until one market holds the map within a few ticks (run at 1 tick/s to follow it)."},
    {"prices-that-swing.csv", "Prices that swing every tick",
     "Scale 0.98: a crowded market gets dear, its cells leave for cheaper ones and come back, "
     "so the map swings between two states at every tick (View > Calm picture)."},
    {"stable-areas.csv", "Stable areas",
     "Scale 1: every price stays at the product cost, each cell buys from its nearest market, "
     "and the map settles at once into areas around the markets."},
    {"travel-dearer-halfway.csv", "Travel getting dearer halfway",
     "Scale 1.05 with cheap travel lets one market take all; at tick 300 travel gets twenty "
     "times dearer and cells turn to nearer markets: new areas appear."},
}};
