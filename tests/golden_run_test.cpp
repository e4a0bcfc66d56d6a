// Whole runs pinned by hashes: every tick's market rows as the run's CSV
// writes them, and the picture after the last tick. The fast and the reference
// tick share code (drawing, pricing, the run's setup); a change there would
// pass the side-by-side tests unnoticed, but not these.

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "facsSteer.h"
#include "market_stats.h"
#include "run_csv.h"
#include "scenario.h"

namespace {

// FNV-1a, 64 bits: short to pin, and the same on every machine.
class TFnv1a {
 public:
  void Add(std::string_view bytes) {
    for (const char b : bytes) Mix(static_cast<unsigned char>(b));
  }
  // Pixels byte by byte, lowest first, whatever the machine's byte order.
  void Add(std::uint32_t word) {
    for (int shift = 0; shift < 32; shift += 8) Mix(static_cast<unsigned char>(word >> shift));
  }
  std::uint64_t Value() const { return Hash; }

 private:
  void Mix(unsigned char b) {
    Hash ^= b;
    Hash *= 0x100000001b3u;
  }
  std::uint64_t Hash = 0xcbf29ce484222325u;
};

struct GoldenRun {
  const char* Name;
  const char* Markets;
  const char* CellSize;
  double Scale;
  std::uint64_t Rows;   // every tick's market rows
  std::uint64_t Frame;  // the picture after the last tick
};

void PrintTo(const GoldenRun& run, std::ostream* os) { *os << run.Name; }

constexpr int kTicks = 300;

struct Hashes {
  std::uint64_t Rows = 0;
  std::uint64_t Frame = 0;
};

Hashes RunAndHash(const GoldenRun& run, TChoiceThreads threads) {
  TScenario scenario;
  scenario.Markets = run.Markets;
  scenario.CellSize = run.CellSize;
  scenario.Scale = run.Scale;
  std::string message;
  const auto plate = SetUpScenario(scenario, message);
  EXPECT_TRUE(plate) << message;
  if (!plate) return {};
  plate->SetChoiceThreads(threads);

  TFnv1a rows;
  std::vector<TMarketRow> markets;
  std::string csv;
  for (std::uint32_t tick = 0; tick < kTicks; ++tick) {
    plate->Timer1Timer();
    MarketRowsOf(*plate, markets);
    csv.clear();
    AppendMarketRows(csv, "", tick, markets);
    rows.Add(csv);
  }
  TFnv1a frame;
  const platform::TSurface& picture = plate->DisplayImage->Picture.Data();
  const std::uint32_t* pixels = picture.Bits();
  for (std::size_t i = 0; i < static_cast<std::size_t>(picture.Width()) * picture.Height(); ++i)
    frame.Add(pixels[i]);
  return {rows.Value(), frame.Value()};
}

class RunMatchesItsPinnedHashes : public testing::TestWithParam<GoldenRun> {};

// On one thread or two, whatever the machine: the same run.
TEST_P(RunMatchesItsPinnedHashes, ForEveryTickAndTheLastFrame) {
  for (const TChoiceThreads threads : {TChoiceThreads::ByWork, TChoiceThreads::Two}) {
    SCOPED_TRACE(threads == TChoiceThreads::Two ? "two threads" : "threads by work");
    const Hashes hashes = RunAndHash(GetParam(), threads);
    EXPECT_EQ(hashes.Rows, GetParam().Rows) << std::hex << "rows 0x" << hashes.Rows;
    EXPECT_EQ(hashes.Frame, GetParam().Frame) << std::hex << "frame 0x" << hashes.Frame;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, RunMatchesItsPinnedHashes,
    testing::Values(GoldenRun{"Default", "10", "6", 1.0, 0xfc8098c33ee8ada7u, 0xb208068934d347f8u},
                    GoldenRun{"HundredMarketsShrinking", "100", "2", 0.98, 0x4639177d22016c4du,
                              0x440477c2bf42d2c3u},
                    GoldenRun{"ManyMarketsGrowing", "4464", "6", 1.3, 0x57b1adee6ba22636u,
                              0x872f5257527fb9eeu}),
    [](const testing::TestParamInfo<GoldenRun>& info) { return std::string(info.param.Name); });

}  // namespace
