// Runs one world as tomvelar-batch runs it and prints the same tables, so
// that the core on WebAssembly can be held against the desktop's bit for bit:
//
//   node core_check.js rows RUNFILE TICKS      the per-market rows
//   node core_check.js summary RUNFILE TICKS   the summary rows
//   node core_check.js cells RUNFILE TICKS     the grid after the last tick
//   node core_check.js frame RUNFILE TICKS     the picture --frame writes, as
//                                              text (PPM P3), pixel by pixel
//   node core_check.js labels                  every scroll bar position's label
//   node core_check.js powers                  digests of the power over every
//                                              scroll bar scale and counts to
//                                              70 000, and over typed scales
//   node core_check.js map                     the default map's outcome table

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "agenten.h"
#include "bitmap.h"
#include "outcome_map.h"
#include "power.h"
#include "run_csv.h"
#include "run_file.h"
#include "run_settings.h"
#include "run_ticks.h"

namespace {

int Fail(const std::string& message) {
  std::cerr << "core_check: " << message << '\n';
  return 2;
}

// Every label each parameter's scroll bar shows, one a line.
void PrintLabels() {
  for (const TRunSetting parameter : kParameters) {
    const TSettingShape& bar = ShapeOf(parameter);
    for (int p = bar.BarMin; p <= bar.BarMax; ++p)
      std::cout << bar.Name << ',' << p << ',' << bar.BarText(p) << '\n';
  }
}

// FNV-1a, 64 bits, over doubles' bits, lowest byte first.
class TDigest {
 public:
  void Add(double d) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &d, sizeof bits);
    for (int shift = 0; shift < 64; shift += 8) {
      Hash ^= (bits >> shift) & 0xff;
      Hash *= 0x100000001b3u;
    }
  }
  std::uint64_t Value() const { return Hash; }

 private:
  std::uint64_t Hash = 0xcbf29ce484222325u;
};

// The power's digest for every scroll bar scale over counts 1 to 70 000, and
// one a thousand pairs of typed scales (15 digits, 0.01 to 10) and counts to
// 2^20, as the native tests hold them against MPFR.
void PrintPowers() {
  const TSettingShape& bar = ShapeOf(TRunSetting::Scale);
  std::vector<double> scales;
  for (int p = bar.BarMin; p <= bar.BarMax; ++p)
    scales.push_back(ReadLabel(TRunSetting::Scale, bar.BarText(p)));
  std::vector<TDigest> digests(scales.size());
  for (int n = 1; n <= 70000; ++n) {
    // Each count's log once, as the price table keeps it.
    const TCountLog log = n > 1 ? CountLog(n) : TCountLog{};
    for (std::size_t i = 0; i < scales.size(); ++i) {
      const double scale = scales[i];
      const bool fraction = n > 1 && scale != std::trunc(scale);
      digests[i].Add(fraction ? RoundedPower(n, scale, log) : ScalePower(n, scale));
    }
  }
  for (std::size_t i = 0; i < scales.size(); ++i)
    std::printf("scale %s %016llx\n", bar.BarText(bar.BarMin + static_cast<int>(i)).c_str(),
                static_cast<unsigned long long>(digests[i].Value()));
  std::mt19937_64 random(39);
  for (int block = 0; block < 300; ++block) {
    TDigest digest;
    for (int i = 0; i < 1000; ++i) {
      const auto digits = 100000000000000 + random() % 900000000000000;
      const int decade = static_cast<int>(random() % 3) - 2;
      const double scale = std::stod(std::to_string(digits) + "e" + std::to_string(decade - 14));
      const int n = 1 + static_cast<int>(random() % (1u << 20));
      digest.Add(ScalePower(n, scale));
    }
    std::printf("typed %d %016llx\n", block, static_cast<unsigned long long>(digest.Value()));
  }
}

// The default map, every run until it settles, as tomvelar-batch --outcomes
// writes it.
int PrintMap() {
  const TResult<TOutcomeMap> map = TOutcomeMap::Make(TMapRequest{});
  if (!map) return Fail(map.Message);
  std::cout << map.Value->Header();
  for (std::uint64_t run = 0; run < map.Value->Runs(); ++run) {
    const TResult<TRunOutcome> outcome = map.Value->Run(run);
    if (!outcome) return Fail(outcome.Message);
    std::cout << map.Value->Row(run, *outcome.Value);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "labels") {
    PrintLabels();
    return 0;
  }
  if (mode == "powers") {
    PrintPowers();
    return 0;
  }
  if (mode == "map") return PrintMap();
  if (argc != 4)
    return Fail("usage: rows|summary|cells|frame RUNFILE TICKS, or labels, powers, map");
  const TRunFileRead read = ReadRunFile(argv[2]);
  if (!read) return Fail(read.Message);
  TResult<TRunWorld> run = SetUpWorld(read.Value->Start);
  if (!run) return Fail(run.Message);
  const TWorld& world = *run.Value->World;
  const int ticks = std::atoi(argv[3]);
  std::string rows = mode == "cells" ? "" : TicksHeader("", mode == "summary");
  const bool cells = mode == "cells" || mode == "frame";
  const auto print = [cells](std::string& made) {
    if (!cells) std::cout << made;
    made.clear();
    return true;
  };
  TickRows(*run.Value, read.Value->Changes, ticks, 1,
           mode == "summary" ? TTickRows::Summary : TTickRows::Markets, "", rows, print);
  if (mode == "cells") {
    std::string grid = CellsHeader("");
    AppendCellRows(grid, "", world);
    std::cout << grid;
  }
  if (mode == "frame") {
    platform::TBitmap picture(world.Def().Width, world.Def().Height);
    world.DrawPicture(picture.Canvas());
    const platform::TSurface& frame = picture.Data();
    std::cout << "P3\n" << frame.Width() << ' ' << frame.Height() << "\n255\n";
    for (int y = 0; y < frame.Height(); ++y)
      for (int x = 0; x < frame.Width(); ++x) {
        const platform::TColor c = frame.Pixel(x, y);
        std::cout << platform::GetRValue(c) << ' ' << platform::GetGValue(c) << ' '
                  << platform::GetBValue(c) << '\n';
      }
  }
  return 0;
}
