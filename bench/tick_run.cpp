// Runs a scenario for some ticks without a window and reports the time; for
// measuring peak memory with /usr/bin/time -v.
//   tomvelar-tickrun --cell-size 2 --markets 65535 --ticks 20 [--scale 1.3] [--travel 0.05]

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "scenario.h"

int main(int argc, char** argv) {
  TScenario scenario;
  int ticks = 20;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    const char* value = argv[i + 1];
    if (option == "--cell-size") {
      scenario.CellSize = value;
    } else if (option == "--markets") {
      scenario.Markets = value;
    } else if (option == "--ticks") {
      ticks = std::atoi(value);
    } else if (option == "--scale") {
      scenario.Scale = std::atof(value);
    } else if (option == "--travel") {
      scenario.TravelRate = std::atof(value);
    } else {
      std::fprintf(stderr, "unknown option %s\n", option.c_str());
      return 2;
    }
  }
  std::string message;
  auto plate = SetUpScenario(scenario, message);
  if (!plate) {
    std::fprintf(stderr, "%s\n", message.c_str());
    return 1;
  }
  const auto start = std::chrono::steady_clock::now();
  for (int t = 0; t < ticks; ++t) plate->Timer1Timer();
  const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
  std::printf("%d ticks, %.3f ms per tick\n", ticks, took.count() / (ticks > 0 ? ticks : 1));
  return 0;
}
