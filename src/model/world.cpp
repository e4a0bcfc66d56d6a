#include "world.h"

#include <algorithm>
#include <memory>

#include "random.h"
#include "rounding.h"

namespace {

constexpr platform::TColor kBackground = platform::clGreen;
/// The margin at the top and left that a tick's background leaves.
constexpr int kMargin = 10;

}  // namespace

TWorldDef DefaultWorldDef() {
  TWorldDef def;
  def.MarketCount = 10;
  def.CellSize = 6;
  def.Width = 404;
  def.Height = 404;
  def.Seed = 0;
  def.FirstCost = TChoiceParams{}.ProdCost;
  return def;
}

TWorld::TWorld() = default;
TWorld::~TWorld() = default;

void TWorld::Setup(const TWorldDef& def) {
  Clear();
  Definition = def;
  Cols = GridCount(def.Width, def.CellSize);
  Rows = GridCount(def.Height, def.CellSize);
  CreateCells();
  platform::TRandom random(def.Seed);
  CreateMarkets(random);
  AfterSetup = random.State;

  // Neither cells nor markets move within a run: the choice step prepares
  // everything that depends only on their places once.
  std::vector<TPoint> cellPoints;
  cellPoints.reserve(static_cast<std::size_t>(Rows) * static_cast<std::size_t>(Cols));
  for (const auto& row : Grid)
    for (const TCell& cell : row) cellPoints.push_back({cell.PositionX, cell.PositionY});
  std::vector<TPoint> marketPoints;
  marketPoints.reserve(static_cast<std::size_t>(MarketList.Count()));
  for (const auto& market : MarketList)
    marketPoints.push_back({market->PositionX, market->PositionY});
  Choice.Prepare(cellPoints, marketPoints);
  CellMarkets.clear();  // read afresh from the new cells
  LastShown.assign(static_cast<std::size_t>(MarketList.Count()), 0);
  ShownBefore.clear();
  Built = true;
}

void TWorld::Clear() {
  Built = false;
  Steps = 0;
  MarketList.FreeForward();
  for (auto row = Grid.rbegin(); row != Grid.rend(); ++row)
    while (!row->empty()) row->pop_back();
  Grid.clear();
  Rows = 0;
  Cols = 0;
  Choice.Prepare({}, {});
  CellMarkets.clear();
  LastShown.clear();
  ShownBefore.clear();
}

void TWorld::CreateCells() {
  const int size = Definition.CellSize;
  const int half = static_cast<int>(platform::Round(size / 2.0));
  Grid.assign(static_cast<std::size_t>(Rows), {});
  for (int i = 0; i < Rows; ++i) {
    auto& row = Grid[static_cast<std::size_t>(i)];
    row.reserve(static_cast<std::size_t>(Cols));
    for (int j = 0; j < Cols; ++j) {
      TCell& cell = row.emplace_back();
      cell.PositionX = half + size * j;
      cell.PositionY = half + size * i;
      cell.ReihPosY = i;
      cell.SpaltPosX = j;
      cell.Size = half + 1;
    }
  }
}

void TWorld::CreateMarkets(platform::TRandom& random) {
  MakeColorList(Definition.MarketCount, Colors);
  const auto width = static_cast<std::uint32_t>(Definition.Width);
  const auto height = static_cast<std::uint32_t>(Definition.Height);
  for (int i = 0; i < Definition.MarketCount; ++i) {
    auto market = std::make_unique<TAgent>(Colors);
    market->PositionX = static_cast<int>(random.Random(width));
    market->PositionY = static_cast<int>(random.Random(height));
    market->StepX = static_cast<double>(random.Random(3)) - 1.0;
    market->StepY = static_cast<double>(random.Random(3)) - 1.0;
    market->Radius = 3;
    market->Customers = 1;
    market->CalcPrice(Definition.FirstCost, 1.0);
    market->ColIndex = MarketList.Count();
    MarketList.Add(std::move(market));
  }
}

void TWorld::Tick(const TChoiceParams& params) {
  ChooseMarkets(params);
  EndTick();
}

void TWorld::EndTick() {
  // A market shown takes its colour, as drawing it gives it.
  ++Steps;
  for (int k = 0; k < MarketList.Count(); ++k) {
    TAgent& market = MarketList[k];
    if (market.Customers <= 1) continue;
    market.FillColor = Colors[static_cast<std::size_t>(market.ColIndex)];
    LastShown[static_cast<std::size_t>(k)] = Steps;
  }
}

void TWorld::ChooseMarkets(const TChoiceParams& params) {
  ShownBefore.clear();
  const int markets = MarketList.Count();
  if (markets == 0) return;  // nothing to choose from, nothing to count

  const auto count = static_cast<std::size_t>(markets);
  MarketPrices.resize(count);
  DrawnColors.resize(count);
  for (int k = 0; k < markets; ++k) {
    const TAgent& market = MarketList[k];
    const auto i = static_cast<std::size_t>(k);
    MarketPrices[i] = market.Price;
    DrawnColors[i] = static_cast<int>(market.FillColor);
  }
  // The cells' markets as the last tick left them are at hand; they are read
  // from the cells only when there is no last tick of this world.
  std::size_t cellCount = 0;
  for (const auto& row : Grid) cellCount += row.size();
  if (CellMarkets.size() != cellCount) {
    CellMarkets.clear();
    for (const auto& row : Grid)
      for (const TCell& cell : row) CellMarkets.push_back(cell.MarketIndex);
  }
  HeldMarkets.assign(CellMarkets.begin(), CellMarkets.end());
  CustomerCounts.resize(count);
  Choice.Choose(params.TravelRate, MarketPrices, CellMarkets, CustomerCounts);
  if (WriteChoiceNotingOutsideChanges()) {
    // Some cell was handed another market from outside the tick since the
    // last one: the step again, from what the cells held. Afterwards the
    // cells hold the first answer, which HeldMarkets then has. The colours
    // the tick's picture shows are those before the first answer.
    std::vector<int> before;
    before.reserve(cellCount);
    for (const auto& row : Grid)
      for (const TCell& cell : row) before.push_back(cell.FillColor);
    for (const auto& [cell, colour] : ShownBefore) before[cell] = colour;
    CellMarkets.swap(HeldMarkets);
    Choice.Choose(params.TravelRate, MarketPrices, CellMarkets, CustomerCounts);
    WriteChoiceNotingOutsideChanges();
    ShownBefore.clear();
    std::size_t c = 0;
    for (const auto& row : Grid)
      for (const TCell& cell : row) {
        if (cell.FillColor != before[c]) ShownBefore.emplace_back(c, before[c]);
        ++c;
      }
  }

  PriceTable.Use(params.ProdCost, params.Scale);
  for (int k = 0; k < markets; ++k) {
    TAgent& market = MarketList[k];
    market.Customers = CustomerCounts[static_cast<std::size_t>(k)];
    market.Price = PriceTable.Price(market.Customers);
  }
}

bool TWorld::WriteChoiceNotingOutsideChanges() {
  // Settled runs change few cells: a cell is only written to when it changes.
  bool changed = false;
  std::size_t c = 0;
  for (auto& row : Grid) {
    for (TCell& cell : row) {
      if (cell.MarketIndex != HeldMarkets[c]) {
        HeldMarkets[c] = cell.MarketIndex;
        changed = true;
      }
      const int k = CellMarkets[c];
      const int color = DrawnColors[static_cast<std::size_t>(k)];
      if (cell.MarketIndex != k) cell.MarketIndex = k;
      if (cell.FillColor != color) {
        ShownBefore.emplace_back(c, cell.FillColor);
        cell.FillColor = color;
      }
      ++c;
    }
  }
  return changed;
}

void TWorld::PaintBackground(platform::TCanvas& canvas) const {
  canvas.Brush.Color = kBackground;
  canvas.Pen.Color = kBackground;
  canvas.Rectangle(kMargin, kMargin, Definition.Width, Definition.Height);
}

void TWorld::DrawCells(platform::TCanvas& canvas) {
  PaintBackground(canvas);
  DrawCellGrid(canvas, Grid, Definition.CellSize);
}

void TWorld::DrawMarkets(platform::TCanvas& canvas) {
  for (auto& market : MarketList)
    if (market->Customers > 1) market->Draw(canvas);
}

void TWorld::DrawSetup(platform::TCanvas& canvas) {
  // The pen a new bitmap's canvas starts with outlines the background.
  canvas.Brush.Color = kBackground;
  canvas.Rectangle(kMargin, kMargin, Definition.Width, Definition.Height);
  for (auto& row : Grid)
    for (TCell& cell : row) cell.Draw(canvas);
}

void TWorld::DrawPicture(platform::TCanvas& canvas) const {
  if (!Built) return;
  if (Steps == 0) {
    // The setup's picture: cells are black until a tick has chosen.
    canvas.Brush.Color = kBackground;
    canvas.Rectangle(kMargin, kMargin, Definition.Width, Definition.Height);
    for (const auto& row : Grid)
      for (const TCell& cell : row) {
        TCell shown = cell;
        shown.FillColor = 0;
        shown.Draw(canvas);
      }
    return;
  }
  // A tick repaints the background and the cells, not the margin beyond
  // them: there a market's disc stays as the latest tick that showed it drew
  // it. Discs that reach there are drawn first, in the order they were last
  // drawn (within a tick, in list order).
  const bool noGrid = Grid.empty() || Grid.front().empty();
  const int gridLeft =
      noGrid ? kMargin : Grid.front().front().PositionX - Grid.front().front().Size;
  const int gridTop = noGrid ? kMargin : Grid.front().front().PositionY - Grid.front().front().Size;
  const int gridRight = noGrid ? kMargin : Grid.back().back().PositionX + Grid.back().back().Size;
  const int gridBottom = noGrid ? kMargin : Grid.back().back().PositionY + Grid.back().back().Size;
  const auto covered = [&](int left, int top, int right, int bottom) {
    const bool inBackground = left >= kMargin && top >= kMargin && right <= Definition.Width &&
                              bottom <= Definition.Height;
    const bool inGrid =
        left >= gridLeft && top >= gridTop && right <= gridRight && bottom <= gridBottom;
    return inBackground || inGrid;
  };
  std::vector<int> lingering;
  for (int k = 0; k < MarketList.Count(); ++k) {
    const TAgent& market = MarketList[k];
    const int reach = market.Radius + 2;
    if (LastShown[static_cast<std::size_t>(k)] == 0 ||
        covered(market.PositionX - reach, market.PositionY - reach, market.PositionX + reach,
                market.PositionY + reach))
      continue;
    lingering.push_back(k);
  }
  std::stable_sort(lingering.begin(), lingering.end(), [this](int a, int b) {
    return LastShown[static_cast<std::size_t>(a)] < LastShown[static_cast<std::size_t>(b)];
  });
  for (const int k : lingering) {
    TAgent shown = MarketList[k];
    shown.Draw(canvas);
  }

  // The last tick's picture: the background, the cells in the colours they
  // had before it, the markets it showed.
  PaintBackground(canvas);
  std::vector<int> colours;
  colours.reserve(static_cast<std::size_t>(Rows) * static_cast<std::size_t>(Cols));
  for (const auto& row : Grid)
    for (const TCell& cell : row) colours.push_back(cell.FillColor);
  for (const auto& [cell, colour] : ShownBefore) colours[cell] = colour;
  DrawCellGrid(canvas, Grid, Definition.CellSize, colours);
  for (int k = 0; k < MarketList.Count(); ++k) {
    if (LastShown[static_cast<std::size_t>(k)] != Steps) continue;
    TAgent shown = MarketList[k];
    shown.Draw(canvas);
  }
}
