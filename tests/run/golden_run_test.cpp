// Whole runs pinned by hashes: every tick's market rows as the run's CSV
// writes them, and the picture after the last tick. The fast and the reference
// tick share code (drawing, pricing, the run's setup); a change there would
// pass the side-by-side tests unnoticed, but not these.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "bitmap.h"
#include "market_stats.h"
#include "run_csv.h"
#include "run_settings.h"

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

TRunWorld SetUpGolden(const GoldenRun& run, TChoiceThreads threads) {
  TRunSettings scenario;
  scenario.Markets.Text = run.Markets;
  scenario.CellSize.Text = run.CellSize;
  scenario.Params.Scale = run.Scale;
  TResult<TRunWorld> setUp = SetUpWorld(scenario);
  EXPECT_TRUE(setUp) << setUp.Message;
  if (!setUp) return {};
  setUp.Value->World->SetChoiceThreads(threads);
  return std::move(*setUp.Value);
}

// The picture after the last tick, drawn once at the end (the pinned hashes
// are those of the window's picture, drawn at every tick).
std::uint64_t FrameHash(const TWorld& world) {
  TFnv1a frame;
  platform::TBitmap bitmap(world.Def().Width, world.Def().Height);
  world.DrawPicture(bitmap.Canvas());
  const platform::TSurface& picture = bitmap.Data();
  const std::uint32_t* pixels = picture.Bits();
  for (std::size_t i = 0; i < static_cast<std::size_t>(picture.Width()) * picture.Height(); ++i)
    frame.Add(pixels[i]);
  return frame.Value();
}

bool SameRows(const std::vector<TMarketRow>& a, const std::vector<TMarketRow>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
    return x.X == y.X && x.Y == y.Y && x.Cells == y.Cells &&
           std::bit_cast<std::uint64_t>(x.Price) == std::bit_cast<std::uint64_t>(y.Price);
  });
}

class RunMatchesItsPinnedHashes : public testing::TestWithParam<GoldenRun> {};

// As the machine runs it, and with the choice step on two threads whatever the
// machine: the same run. (The second is held against the first tick by tick,
// which costs less than writing its rows too.)
TEST_P(RunMatchesItsPinnedHashes, ForEveryTickAndTheLastFrame) {
  TRunWorld run = SetUpGolden(GetParam(), TChoiceThreads::ByWork);
  TRunWorld split = SetUpGolden(GetParam(), TChoiceThreads::Two);
  ASSERT_TRUE(run.World && split.World);
  TFnv1a rows;
  std::vector<TMarketRow> markets;
  std::vector<TMarketRow> splitMarkets;
  std::string csv;
  for (std::uint32_t tick = 0; tick < kTicks; ++tick) {
    run.World->Tick(run.Params);
    split.World->Tick(split.Params);
    MarketRowsOf(*run.World, markets);
    MarketRowsOf(*split.World, splitMarkets);
    ASSERT_TRUE(SameRows(markets, splitMarkets)) << "two threads, tick " << tick;
    csv.clear();
    AppendMarketRows(csv, "", tick, markets);
    rows.Add(csv);
  }
  EXPECT_EQ(rows.Value(), GetParam().Rows) << std::hex << "rows 0x" << rows.Value();
  EXPECT_EQ(FrameHash(*run.World), GetParam().Frame)
      << std::hex << "frame 0x" << FrameHash(*run.World);
  EXPECT_EQ(FrameHash(*split.World), GetParam().Frame) << "two threads";
}

INSTANTIATE_TEST_SUITE_P(
    Table, RunMatchesItsPinnedHashes,
    testing::Values(GoldenRun{"Default", "10", "6", 1.0, 0x64a4d7efba6ee117u, 0xb208068934d347f8u},
                    GoldenRun{"HundredMarketsShrinking", "100", "2", 0.98, 0x2ed58bc67f231309u,
                              0x440477c2bf42d2c3u},
                    GoldenRun{"ManyMarketsGrowing", "4464", "6", 1.3, 0xd5bcff6cc5f1c8b8u,
                              0x872f5257527fb9eeu}),
    [](const testing::TestParamInfo<GoldenRun>& info) { return std::string(info.param.Name); });

}  // namespace
