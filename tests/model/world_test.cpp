#include "world.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bitmap.h"

namespace {

// A world, and the parameters of its ticks: `Changes` of the scale and travel
// rate from the tick they name on.
struct TWorldCase {
  const char* Name;
  TWorldDef Def;
  int Ticks;
  TChoiceParams Params;
  struct TChange {
    int Tick;
    TChoiceParams Params;
  };
  std::vector<TChange> Changes = {};
};

TWorldDef Def(std::uint16_t markets, std::uint16_t cellSize, int width, int height,
              std::uint32_t seed, int cost = 100) {
  return {markets, cellSize, width, height, seed, cost};
}

const TWorldCase kWorlds[] = {
    {"the first setup", DefaultWorldDef(), 12, {}},
    {"many markets at scale 1.3, most losing all customers",
     Def(120, 5, 301, 257, 4),
     40,
     {.Scale = 1.3, .TravelRate = 0.05, .ProdCost = 100}},
    {"a swinging world at scale 0.98",
     Def(40, 7, 203, 151, 9),
     30,
     {.Scale = 0.98, .TravelRate = 0.02, .ProdCost = 100}},
    // Markets near the right edge, beyond the last cell, in the margin the
    // background leaves: their discs stay where no tick repaints.
    {"discs in the margin beyond the grid",
     Def(60, 13, 300, 90, 2),
     25,
     {.Scale = 1.2, .TravelRate = 0.1, .ProdCost = 60},
     {{8, {.Scale = 1.3, .TravelRate = 0.002, .ProdCost = 60}},
      {16, {.Scale = 0.98, .TravelRate = 0.2, .ProdCost = 60}}}},
    {"cells that find no market",
     Def(3, 4, 120, 120, 1),
     6,
     {.Scale = 1.0, .TravelRate = 1e300, .ProdCost = 100}},
    {"no cell fits", Def(5, 600, 100, 100, 3), 4, {}},
    {"one market", Def(1, 20, 60, 60, 0), 4, {}},
};

std::vector<std::uint32_t> Pixels(const platform::TBitmap& bitmap) {
  const platform::TSurface& surface = bitmap.Data();
  std::vector<std::uint32_t> pixels;
  for (int y = 0; y < surface.Height(); ++y)
    for (int x = 0; x < surface.Width(); ++x) pixels.push_back(surface.Pixel(x, y));
  return pixels;
}

// The picture a world that was never drawn draws now.
std::vector<std::uint32_t> PictureNow(const TWorld& world) {
  platform::TBitmap picture(world.Def().Width, world.Def().Height);
  world.DrawPicture(picture.Canvas());
  return Pixels(picture);
}

// A world ticked without drawing holds what a world drawn at every tick holds
// (the form's way: cells before the choice, markets after it, on one bitmap
// that lives as long as the world), and draws the same picture when asked.
TEST(World, TickedWithoutDrawingItDrawsTheSamePictureAsOneDrawnAtEveryTick) {
  for (const TWorldCase& c : kWorlds) {
    TWorld drawn;
    TWorld blind;
    drawn.Setup(c.Def);
    blind.Setup(c.Def);
    platform::TBitmap back(c.Def.Width, c.Def.Height);
    drawn.DrawSetup(back.Canvas());
    ASSERT_EQ(PictureNow(blind), Pixels(back)) << c.Name << ": the setup's picture";

    TChoiceParams params = c.Params;
    std::vector<int> everShown(static_cast<std::size_t>(c.Def.MarketCount), 0);
    bool someLost = false;
    for (int t = 0; t < c.Ticks; ++t) {
      for (const auto& change : c.Changes)
        if (change.Tick == t) params = change.Params;
      drawn.DrawCells(back.Canvas());
      drawn.Tick(params);
      drawn.DrawMarkets(back.Canvas());
      blind.Tick(params);

      // The same state, colours included.
      for (std::size_t i = 0; i < blind.Cells().size(); ++i)
        for (std::size_t j = 0; j < blind.Cells()[i].size(); ++j) {
          const TCell& a = drawn.Cells()[i][j];
          const TCell& b = blind.Cells()[i][j];
          ASSERT_TRUE(a.MarketIndex == b.MarketIndex && a.FillColor == b.FillColor)
              << c.Name << ", tick " << t << ", cell " << i << "," << j;
        }
      for (int k = 0; k < blind.Markets().Count(); ++k) {
        const TAgent& a = drawn.Markets()[k];
        const TAgent& b = blind.Markets()[k];
        ASSERT_TRUE(a.Customers == b.Customers && a.Price == b.Price && a.FillColor == b.FillColor)
            << c.Name << ", tick " << t << ", market " << k;
        auto& shown = everShown[static_cast<std::size_t>(k)];
        if (b.Customers > 1) shown = 1;
        if (shown && b.Customers <= 1) someLost = true;
      }
      ASSERT_EQ(PictureNow(blind), Pixels(back)) << c.Name << ", tick " << t;
      // The first two pictures show the cells black: a cell takes the colour
      // its market had before the tick that chose it, and none had one.
      if (t == 0) {
        for (const auto& row : blind.Cells())
          for (const TCell& cell : row) ASSERT_EQ(cell.FillColor, 0) << c.Name;
      }
    }
    if (std::string(c.Name).find("losing") != std::string::npos) {
      EXPECT_TRUE(someLost) << c.Name << ": no market lost all its customers";
    }
  }
}

}  // namespace
