// The fast choice step and drawing give exactly what the reference tick gives:
// same markets, colours, customer counts, prices (to the bit) and pixels, on
// one thread or two.

#include "market_choice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>
#include <random>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "bitmap.h"
#include "reference_tick.h"
#include "run_settings.h"

namespace {

// --- The choice step on its own, against scanning every market --------------

std::vector<int> ScanEveryMarket(const std::vector<TPoint>& cells,
                                 const std::vector<TPoint>& markets, double rate,
                                 const std::vector<double>& prices, std::vector<int> choice) {
  for (std::size_t c = 0; c < cells.size(); ++c) {
    TBestMarket best;
    for (std::size_t k = 0; k < markets.size(); ++k) {
      const double distance = RoundedDistance(markets[k].X - cells[c].X, markets[k].Y - cells[c].Y);
      const double cost = Cost(prices[k], distance, rate);
      if (Undercuts(cost, best)) best = {cost, static_cast<int>(k)};
    }
    if (best.Found()) choice[c] = best.Market;
  }
  return choice;
}

// The choice step as the machine runs it, and a twin that shares every search
// it can split between two threads, whatever the world and the number of
// cores: the twin gives the same answer at every step.
class TwinChoice {
 public:
  void Prepare(std::span<const TPoint> cells, std::span<const TPoint> markets) {
    Machine.Prepare(cells, markets);
    Split.SetThreads(TChoiceThreads::Two);
    Split.Prepare(cells, markets);
  }
  void Choose(double rate, std::span<const double> prices, std::vector<int>& choice,
              std::vector<int>& customers) {
    std::vector<int> splitChoice = choice;
    std::vector<int> splitCustomers(customers.size());
    Machine.Choose(rate, prices, choice, customers);
    Split.Choose(rate, prices, splitChoice, splitCustomers);
    EXPECT_EQ(splitChoice, choice) << "on two threads";
    EXPECT_EQ(splitCustomers, customers) << "on two threads";
  }

 private:
  TMarketChoice Machine;
  TMarketChoice Split;
};

struct ChoiceCase {
  const char* Name;
  int Cells;
  int Markets;
  int Area;        // points fall in [0, Area)^2
  int PriceKinds;  // prices drawn from this many values: few make many ties
  double Rate;
  int MarketArea = 0;  // markets fall in [0, MarketArea)^2 when given
};

void PrintTo(const ChoiceCase& c, std::ostream* os) { *os << c.Name; }

// The case's cells and markets, scattered by `random`.
struct TScattered {
  std::vector<TPoint> Cells;
  std::vector<TPoint> Markets;
};

TScattered Scatter(const ChoiceCase& param, std::mt19937& random) {
  TScattered places;
  const auto coordinate = [&] { return static_cast<int>(random() % param.Area); };
  places.Cells.resize(static_cast<std::size_t>(param.Cells));
  for (TPoint& p : places.Cells) p = {coordinate(), coordinate()};
  places.Markets.resize(static_cast<std::size_t>(param.Markets));
  const int marketArea = param.MarketArea > 0 ? param.MarketArea : param.Area;
  for (TPoint& p : places.Markets)
    p = {static_cast<int>(random() % marketArea), static_cast<int>(random() % marketArea)};
  return places;
}

// One step of `choice`, against scanning every market: the same markets, and
// the customers that follow.
void ExpectTheScan(TwinChoice& choice, const std::vector<TPoint>& cells,
                   const std::vector<TPoint>& markets, double rate,
                   const std::vector<double>& prices, std::vector<int>& chosen,
                   std::vector<int>& customers) {
  const std::vector<int> expected = ScanEveryMarket(cells, markets, rate, prices, chosen);
  choice.Choose(rate, prices, chosen, customers);
  ASSERT_EQ(chosen, expected);
  std::vector<int> counted(markets.size(), 1);
  for (int k : expected) ++counted[static_cast<std::size_t>(k)];
  ASSERT_EQ(customers, counted);
}

class ChoiceMatchesTheScan : public testing::TestWithParam<ChoiceCase> {};

TEST_P(ChoiceMatchesTheScan, OnScatteredCellsAndMarkets) {
  const ChoiceCase& param = GetParam();
  std::mt19937 random(12345);
  const TScattered places = Scatter(param, random);
  const std::vector<TPoint>& cells = places.Cells;
  const std::vector<TPoint>& markets = places.Markets;

  TwinChoice choice;
  choice.Prepare(cells, markets);
  std::vector<int> chosen(cells.size());
  for (int& k : chosen) k = static_cast<int>(random() % markets.size());
  std::vector<int> customers(markets.size());
  for (int step = 0; step < 6; ++step) {
    std::vector<double> prices(markets.size());
    for (double& p : prices) p = 90.0 + 0.37 * static_cast<double>(random() % param.PriceKinds);
    if (step == 5) prices.back() = -1e6;  // one market far below the rest
    ASSERT_NO_FATAL_FAILURE(
        ExpectTheScan(choice, cells, markets, param.Rate, prices, chosen, customers))
        << "step " << step;
  }
}

// Steps a hair from a recent one, whose answers the choice step proves from
// that step's bounds: the rate nudged, a few prices nudged, one price moved
// far, and the two taking turns, as a settled world whose rate is moved now
// and then has them.
TEST_P(ChoiceMatchesTheScan, WhenStepsMoveAHairFromRecentOnes) {
  const ChoiceCase& param = GetParam();
  std::mt19937 random(4321);
  const TScattered places = Scatter(param, random);
  const std::vector<TPoint>& cells = places.Cells;
  const std::vector<TPoint>& markets = places.Markets;
  std::vector<double> first(markets.size());
  for (double& p : first) p = 90.0 + 0.37 * static_cast<double>(random() % param.PriceKinds);
  std::vector<double> second = first;
  for (std::size_t k = 0; k < second.size(); k += 3) second[k] += 0.37;
  const auto nudged = [](std::vector<double> prices, double by) {
    for (std::size_t k = 0; k < prices.size(); k += 7) prices[k] += by;
    return prices;
  };
  const double rate = param.Rate;
  const double hair = rate * 1e-13;
  struct Step {
    double Rate;
    std::vector<double> Prices;
  };
  std::vector<double> moved = first;
  moved[markets.size() / 2] -= 5.0;
  const std::vector<Step> steps = {{rate, first},
                                   {rate, second},
                                   {rate + hair, first},
                                   {rate + hair, second},
                                   {rate + 2 * hair, first},
                                   {rate + 2 * hair, nudged(first, 1e-12)},
                                   {rate + 3 * hair, nudged(first, 1e-12)},
                                   {rate, moved},
                                   {rate + hair, moved},
                                   {rate + 2 * hair, second},
                                   {rate + 3 * hair, first}};

  TwinChoice choice;
  choice.Prepare(cells, markets);
  std::vector<int> chosen(cells.size());
  for (int& k : chosen) k = static_cast<int>(random() % markets.size());
  std::vector<int> customers(markets.size());
  for (std::size_t s = 0; s < steps.size(); ++s)
    ASSERT_NO_FATAL_FAILURE(
        ExpectTheScan(choice, cells, markets, steps[s].Rate, steps[s].Prices, chosen, customers))
        << "step " << s;
}

INSTANTIATE_TEST_SUITE_P(
    Table, ChoiceMatchesTheScan,
    testing::Values(ChoiceCase{"OneMarket", 300, 1, 404, 1, 0.05},
                    ChoiceCase{"CrowdedPlacesEqualPrices", 500, 400, 12, 1, 0.05},
                    ChoiceCase{"ManyMarketsFewPrices", 700, 3000, 404, 3, 0.05},
                    ChoiceCase{"FreeTravel", 400, 200, 404, 4, 0.0},
                    ChoiceCase{"TravelTooSmallToShow", 400, 200, 404, 2, 1e-300},
                    ChoiceCase{"DearTravel", 400, 300, 404, 50, 40.0},
                    ChoiceCase{"TravelBeyondAnyPrice", 300, 100, 404, 5, 1e300},
                    ChoiceCase{"LargeArea", 300, 300, 100000, 7, 0.05},
                    // More markets than cells: buckets of markets, searched
                    // in rings, while a good share of them is near the
                    // cheapest price.
                    ChoiceCase{"MoreMarketsEqualPrices", 300, 2000, 404, 1, 0.05},
                    ChoiceCase{"MoreMarketsFewPrices", 300, 2000, 404, 3, 0.05},
                    ChoiceCase{"MoreMarketsManyPrices", 300, 2000, 404, 50, 0.05},
                    ChoiceCase{"MoreMarketsCrowded", 200, 1500, 12, 2, 0.05},
                    ChoiceCase{"MoreMarketsFreeTravel", 200, 800, 404, 4, 0.0},
                    ChoiceCase{"MoreMarketsDearTravel", 200, 800, 404, 4, 40.0},
                    ChoiceCase{"MoreMarketsInACorner", 300, 1000, 404, 2, 0.05, 50}),
    [](const testing::TestParamInfo<ChoiceCase>& info) { return std::string(info.param.Name); });

TEST(Choice, PricesAndRatesThePruningCannotTrustAreScannedInFull) {
  const std::vector<TPoint> cells{{0, 0}, {5, 5}, {30, 2}, {9, 40}};
  const std::vector<TPoint> markets{{1, 1}, {20, 3}, {8, 30}};
  TMarketChoice choice;
  choice.Prepare(cells, markets);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Step {
    double Rate;
    std::vector<double> Prices;
  };
  const Step steps[] = {{-0.5, {100, 100, 100}}, {nan, {100, 100, 100}},   {inf, {100, 90, 80}},
                        {0.05, {nan, 100, 100}}, {0.05, {inf, -inf, 100}}, {0.05, {100, inf, 3}}};
  std::vector<int> chosen{2, 1, 0, 1};
  std::vector<int> customers(markets.size());
  for (const Step& s : steps) {
    const std::vector<int> expected = ScanEveryMarket(cells, markets, s.Rate, s.Prices, chosen);
    choice.Choose(s.Rate, s.Prices, chosen, customers);
    EXPECT_EQ(chosen, expected) << "rate " << s.Rate;
  }
}

// A step with the rate and prices of one of the last two gives that step's
// answer, except where no market is under the give-up cost: those cells keep
// what they have now, which may differ from what they had then.
TEST(Choice, RepeatedStepsMatchTheScan) {
  std::mt19937 random(777);
  const auto coordinate = [&] { return static_cast<int>(random() % 404); };
  std::vector<TPoint> cells(900);
  for (TPoint& p : cells) p = {coordinate(), coordinate()};
  std::vector<TPoint> markets(6);
  for (TPoint& p : markets) p = {coordinate(), coordinate()};
  // Near the give-up cost only cells within 60 pixels of a market find one.
  const std::vector<double> nearGiveUp(markets.size(), kNoMarketCost - 60.0);
  std::vector<double> normal(markets.size());
  for (double& p : normal) p = 90.0 + static_cast<double>(random() % 20);
  std::vector<double> negativeZero(markets.size(), 0.0);
  negativeZero[0] = -0.0;
  const std::vector<double> zero(markets.size(), 0.0);
  struct Step {
    const char* Name;
    double Rate;
    const std::vector<double>* Prices;
    bool Scramble;  // cells' markets changed from outside before the step
  };
  const Step steps[] = {
      {"some give up", 1.0, &nearGiveUp, false},
      {"all find one", 1.0, &normal, false},
      {"first again", 1.0, &nearGiveUp, false},
      {"first once more", 1.0, &nearGiveUp, true},
      {"only the rate changes", 1.0000001, &nearGiveUp, false},
      {"second again", 1.0, &normal, true},
      {"rate back, prices kept", 1.0, &normal, false},
      {"only the rate changes again", 0.5, &normal, false},
      {"zero prices", 0.0, &zero, false},
      {"a zero of the other sign", 0.0, &negativeZero, true},
      {"some give up once more", 1.0000001, &nearGiveUp, true},
  };
  TwinChoice choice;
  choice.Prepare(cells, markets);
  std::vector<int> chosen(cells.size(), 0);
  std::vector<int> customers(markets.size());
  for (const Step& s : steps) {
    if (s.Scramble)
      for (int& k : chosen) k = static_cast<int>(random() % markets.size());
    ASSERT_NO_FATAL_FAILURE(
        ExpectTheScan(choice, cells, markets, s.Rate, *s.Prices, chosen, customers))
        << s.Name;
  }
}

// --- Whole ticks side by side with the reference tick ------------------------

struct TickCase {
  const char* Name;
  TRunSettings Scenario;
  // From tick 25 on, when given: the rate and scale the run goes on with.
  double LaterRate = 0.0;
  double LaterScale = 0.0;
  // Every seventh tick some cells are handed other markets from outside the
  // tick first, and two markets get another price or count, as a user of the
  // run's cells and markets might.
  bool ChangedFromOutside = false;
};

void ChangeFromOutside(TWorld& world) {
  auto& cells = world.EditCells();
  auto& markets = world.EditMarkets();
  for (std::size_t i = 0; i < cells.size(); i += 2)
    for (std::size_t j = 0; j < cells[i].size(); ++j)
      cells[i][j].MarketIndex = static_cast<int>((i * 7 + j) % markets.Count());
  markets[0].Price += 1.0;
  markets[markets.Count() - 1].Customers += 3;
}

void PrintTo(const TickCase& c, std::ostream* os) { *os << c.Name; }

TRunSettings Make(const char* markets, const char* cellSize, double scale, double rate,
                  std::uint32_t seed, int area, int prodCost = 100) {
  TRunSettings s;
  s.Markets.Text = markets;
  s.CellSize.Text = cellSize;
  s.Params.Scale = scale;
  s.Params.TravelRate = rate;
  s.Seed = seed;
  s.Width = area;
  s.Height = area;
  s.Params.ProdCost = prodCost;
  return s;
}

// Small areas keep the reference tick quick where it has many cells or markets.
const TickCase kTicks[] = {
    {"Default", Make("10", "6", 1.0, 0.05, 0, 404)},
    {"OneMarket", Make("1", "5", 1.3, 0.2, 7, 404)},
    {"TwoMarketsCheapTravel", Make("2", "7", 0.98, 0.002, 99, 404)},
    {"TenMarketsGrowing", Make("10", "2", 1.3, 0.05, 3, 200)},
    {"TenMarketsShrinking", Make("10", "1", 0.98, 0.2, 4, 90)},
    {"HundredMarkets", Make("100", "2", 1.3, 0.05, 11, 130)},
    {"HundredMarketsSlightScale", Make("100", "5", 1.05, 0.1, 12, 404)},
    {"HundredMarketsSharingPlaces", Make("100", "1", 1.0, 0.05, 13, 24)},
    {"ThousandMarkets", Make("1000", "5", 1.3, 0.05, 14, 110)},
    {"ThousandMarketsCrowded", Make("1000", "2", 0.98, 0.002, 15, 36)},
    {"ThousandMarketsSevens", Make("1000", "7", 1.05, 0.2, 16, 150)},
    {"OddAreaEdges", Make("37", "6", 1.3, 0.03, 17, 97)},
    // Every price starts above the give-up cost: cells keep market 0 until its
    // crowd makes it cheap enough.
    {"NothingAffordableAtFirst", Make("10", "6", 1.3, 0.05, 18, 150, 300000000)},
    // Settled runs (every step alike, or two steps taking turns) whose rate or
    // scale is moved half-way.
    {"SettledThenOnlyTheRateChanges", Make("10", "6", 1.3, 0.05, 19, 404), 0.2, 1.3},
    {"SwingingThenOnlyTheRateChanges", Make("10", "6", 0.98, 0.05, 20, 404), 0.1, 0.98},
    {"SettledThenTheScaleChanges", Make("30", "5", 1.0, 0.05, 21, 200), 0.05, 0.98},
    {"CrowdedPlacesSwinging", Make("1000", "2", 0.98, 0.05, 22, 40), 0.05, 1.3},
    {"MarketsOutnumberCells", Make("800", "2", 0.98, 0.05, 23, 40), 0.02, 0.98},
    // Prices a little under the give-up cost: cells far from every market
    // never find one and keep whatever market they are handed.
    {"CellsMovedWhileFarCellsGiveUp", Make("10", "6", 1.0, 0.05, 18, 404, 214748363), 0.0, 0.0,
     true},
    {"CellsMovedWhileSwinging", Make("10", "6", 0.98, 0.05, 20, 404), 0.0, 0.0, true},
    {"MovedWhileSettled", Make("10", "6", 1.3, 0.05, 19, 404), 0.0, 0.0, true},
};

// Each case as it is, and with its rate moved at every tick (by a hair at
// most ticks, by a ten-thousandth at every fourth), so that no step repeats
// one of the last two and every step is proven or searched.
class TickMatchesTheReferenceTick : public testing::TestWithParam<std::tuple<TickCase, bool>> {};

std::uint64_t Bits(double v) { return std::bit_cast<std::uint64_t>(v); }

std::vector<std::uint32_t> Pixels(const platform::TBitmap& bitmap) {
  const platform::TSurface& s = bitmap.Data();
  return {s.Bits(), s.Bits() + static_cast<std::size_t>(s.Width()) * s.Height()};
}

// A world set up for the case, with the bitmap it is drawn on at every tick.
struct TDrawnWorld {
  TRunWorld Run;
  platform::TBitmap Back;
  explicit TDrawnWorld(TRunWorld run)
      : Run(std::move(run)), Back(Run.World->Def().Width, Run.World->Def().Height) {
    Run.World->DrawSetup(Back.Canvas());
  }
};

TRunWorld RunOf(const TRunSettings& scenario) {
  TResult<TRunWorld> run = SetUpWorld(scenario);
  EXPECT_TRUE(run) << run.Message;
  return std::move(*run.Value);
}

// Ours drawn at every tick as the window draws it, the reference tick drawn
// its own plain way, and ours on two threads drawn only when asked: the same
// cells, markets and pixels at every tick.
TEST_P(TickMatchesTheReferenceTick, ForFiftyTicks) {
  const TickCase& param = std::get<0>(GetParam());
  const bool fresh = std::get<1>(GetParam());
  TDrawnWorld ours(RunOf(param.Scenario));
  TDrawnWorld yardstick(RunOf(param.Scenario));  // by the reference tick
  TRunWorld split = RunOf(param.Scenario);       // ours on two threads, never drawn
  split.World->SetChoiceThreads(TChoiceThreads::Two);
  for (int tick = 0; tick < 50; ++tick) {
    if (tick == 25 && param.LaterScale != 0.0) {
      const TChoiceParams later = LabelledParams({.Scale = param.LaterScale,
                                                  .TravelRate = param.LaterRate,
                                                  .ProdCost = param.Scenario.Params.ProdCost});
      for (TRunWorld* run : {&ours.Run, &yardstick.Run, &split}) run->Params = later;
    }
    if (fresh) {
      TChoiceParams now = ours.Run.Params;
      const double base = tick >= 25 && param.LaterScale != 0.0 ? param.LaterRate
                                                                : param.Scenario.Params.TravelRate;
      const double by[] = {0.0, 1e-14, 2e-14, 1e-4};
      now.TravelRate = base + by[tick % 4] * std::max(base, 1.0);
      now = LabelledParams(now);
      for (TRunWorld* run : {&ours.Run, &yardstick.Run, &split}) run->Params = now;
    }
    if (param.ChangedFromOutside && tick % 7 == 3) {
      ChangeFromOutside(*ours.Run.World);
      ChangeFromOutside(*yardstick.Run.World);
      ChangeFromOutside(*split.World);
    }
    ours.Run.World->DrawCells(ours.Back.Canvas());
    ours.Run.Tick();
    ours.Run.World->DrawMarkets(ours.Back.Canvas());
    reference::Tick(*yardstick.Run.World, yardstick.Run.Params, yardstick.Back.Canvas());
    split.Tick();
    SCOPED_TRACE("tick " + std::to_string(tick));
    const TWorld& a = *ours.Run.World;
    const TWorld& b = *yardstick.Run.World;
    for (std::size_t i = 0; i < a.Cells().size(); ++i) {
      for (std::size_t j = 0; j < a.Cells()[i].size(); ++j) {
        ASSERT_EQ(a.Cells()[i][j].MarketIndex, b.Cells()[i][j].MarketIndex)
            << "cell " << i << "," << j;
        ASSERT_EQ(a.Cells()[i][j].FillColor, b.Cells()[i][j].FillColor) << "cell " << i << "," << j;
        ASSERT_EQ(split.World->Cells()[i][j].MarketIndex, b.Cells()[i][j].MarketIndex)
            << "two threads, cell " << i;
      }
    }
    for (int k = 0; k < a.Markets().Count(); ++k) {
      ASSERT_EQ(a.Markets()[k].Customers, b.Markets()[k].Customers) << "market " << k;
      ASSERT_EQ(Bits(a.Markets()[k].Price), Bits(b.Markets()[k].Price)) << "market " << k;
      ASSERT_EQ(Bits(split.World->Markets()[k].Price), Bits(b.Markets()[k].Price))
          << "two threads, market " << k;
    }
    ASSERT_EQ(Pixels(ours.Back), Pixels(yardstick.Back));
    platform::TBitmap asked(split.World->Def().Width, split.World->Def().Height);
    split.World->DrawPicture(asked.Canvas());
    ASSERT_EQ(Pixels(asked), Pixels(yardstick.Back)) << "two threads, drawn when asked";
    ASSERT_EQ(a.StepCount(), b.StepCount());
  }
}

INSTANTIATE_TEST_SUITE_P(Table, TickMatchesTheReferenceTick,
                         testing::Combine(testing::ValuesIn(kTicks), testing::Bool()),
                         [](const testing::TestParamInfo<std::tuple<TickCase, bool>>& info) {
                           return std::string(std::get<0>(info.param).Name) +
                                  (std::get<1>(info.param) ? "RateMovedEveryTick" : "");
                         });

// The choice step itself, on hand-made cells and markets.
TEST(Choice, CheapestTotalWinsTiesGoLowAndNoAffordableMarketKeepsTheOld) {
  TMarketChoice choice;
  const std::vector<TPoint> cells{{0, 0}, {5, 0}, {100, 0}};
  const std::vector<TPoint> markets{{10, 0}, {0, 12}, {0, 0}};
  choice.Prepare(cells, markets);
  std::vector<int> chosen{0, 0, 1};
  std::vector<int> customers(3);

  // Cell 0 at distances 10, 12 and 0: prices 100 and 99.85 make 100.5 against
  // 100.45; the third market is far too dear.
  choice.Choose(0.05, std::vector<double>{100, 99.85, 1e9}, chosen, customers);
  EXPECT_EQ(chosen[0], 1);
  // Equal prices: cell 1 is 5 from markets 0 and 2 and 13 from market 1; the
  // tie goes to the lower index.
  choice.Choose(0.05, std::vector<double>{100, 100, 100}, chosen, customers);
  EXPECT_EQ(chosen[1], 0);
  EXPECT_EQ(customers, (std::vector<int>{3, 1, 2}));  // one more than the cells that chose
  // Nothing under 214748364: every cell keeps what it had.
  chosen = {2, 1, 0};
  choice.Choose(0.05, std::vector<double>{kNoMarketCost, 3e9, kNoMarketCost}, chosen, customers);
  EXPECT_EQ(chosen, (std::vector<int>{2, 1, 0}));
  EXPECT_EQ(customers, (std::vector<int>{2, 2, 2}));
}

}  // namespace
