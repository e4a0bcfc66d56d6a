#include "batch_run.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "batch_csv.h"
#include "bitmap.h"
#include "png_frame.h"
#include "run_settings.h"
#include "run_ticks.h"
#include "text.h"

namespace {

using Row = std::vector<std::string>;

std::vector<Row> ParseCsv(const std::string& text) {
  std::vector<Row> rows;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    Row row;
    for (std::string_view field : SplitList(line)) row.emplace_back(field);
    rows.push_back(row);
  }
  return rows;
}

// The column of `name` in a table's header row.
std::size_t Column(const Row& header, std::string_view name) {
  const auto at = std::find(header.begin(), header.end(), name);
  EXPECT_NE(at, header.end()) << name;
  return static_cast<std::size_t>(at - header.begin());
}

TBatchOptions Options(const std::vector<std::string>& args) {
  TBatchArgs parsed = ParseBatchArgs(args);
  EXPECT_TRUE(parsed.Value) << parsed.Message;
  return parsed.Value.value_or(TBatchOptions{});
}

struct Output {
  std::string Rows;
  std::string Cells;
};

Output RunWith(const TBatchOptions& options, const TBatchPlan& plan) {
  std::ostringstream rows;
  std::ostringstream cells;
  const TBatchOutcome ran = RunBatch(options, {rows, &cells, {}}, plan);
  EXPECT_TRUE(ran) << ran.Message;
  return {rows.str(), cells.str()};
}

Output RunWith(const TBatchOptions& options, const TStreamLimits& limits = {}) {
  TBatchPlan plan;
  plan.Limits = limits;
  return RunWith(options, plan);
}

Output RunWith(const std::vector<std::string>& args) { return RunWith(Options(args)); }

std::string TempDir() {
  std::string pattern = ::testing::TempDir() + "tomvelar-batch-XXXXXX";
  const char* dir = mkdtemp(pattern.data());
  EXPECT_NE(dir, nullptr);
  return pattern + "/";
}

// A 12 x 12 area with cell size 4 has 3 x 3 cells centred at 2, 6 and 10.
// Seed 0 places three markets (four draws each: x and y with range 12, then
// two with range 3): state 1 gives x 0; 134775814 gives y 0; ... giving
// (0, 0), (3, 8) and (4, 5). Tick 0: all prices are 100, so every cell takes
// its nearest market: (2,2) is 3 from market 0, (2,6), (2,10), (6,10),
// (10,10) are nearest market 1, the rest market 2: 1, 4, 4 cells, and with
// scale 1.3 the prices become 100 * n^-0.3 with n = cells + 1.
// Tick 1: at 2 per pixel, (2,2) pays 81.23 + 6 at market 0 but 61.70 + 8 at
// market 2 and moves there. Tick 2: market 2, now cheapest, takes (2,6) and
// (6,10) from market 1; tick 3 takes the rest.
std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// The world worked out by hand in tests/data/tiny_world (the Python tests
// hold it too): every tick's markets and the grid after the last.
TEST(RunBatch, TinyWorldTickByTickAsDerivedFromTheRules) {
  const std::string data = std::string(TOMVELAR_TEST_DATA) + "/tiny_world/";
  const Output out =
      RunWith({"--schedule", data + "run.csv", "--ticks", "4", "--cells", "unused.csv"});
  const std::vector<Row> expected = ParseCsv(ReadFile(data + "markets.csv"));
  const std::vector<Row> rows = ParseCsv(out.Rows);
  ASSERT_EQ(expected.size(), 1 + 3 * 4u);
  ASSERT_EQ(rows.size(), expected.size());
  EXPECT_EQ(rows[0], expected[0]);
  const std::size_t price = Column(rows[0], "price");
  for (std::size_t i = 1; i < rows.size(); ++i) {
    ASSERT_EQ(rows[i].size(), rows[0].size());
    // Every field as worked out, the price to within 1e-14 of it.
    for (std::size_t f = 0; f < rows[i].size(); ++f) {
      if (f == price) continue;
      EXPECT_EQ(rows[i][f], expected[i][f]) << "row " << i << ", " << rows[0][f];
    }
    const double worked = std::strtod(expected[i][price].c_str(), nullptr);
    EXPECT_NEAR(std::strtod(rows[i][price].c_str(), nullptr), worked, worked * 1e-14)
        << "row " << i;
  }
  // After the last tick, the grid as the last tick of cells.csv gives it.
  std::string cells = "row,col,market\n";
  for (const Row& row : ParseCsv(ReadFile(data + "cells.csv")))
    if (row[0] == "3") cells += row[1] + "," + row[2] + "," + row[3] + "\n";
  EXPECT_EQ(out.Cells, cells);
}

// The same tiny world with a run file: the travel rate drops to 0 from tick
// 1 on and the scale to 1 from tick 3 on. Tick 0 is as above: cells 1, 4, 4,
// prices 81.23, 61.70, 61.70. Tick 1: at no travel cost every cell takes the
// cheapest market, the first of the two at 61.70: market 1 holds all 9 cells
// and costs 100 * 10^-0.3 = 50.12, the others 100. Tick 2: nothing moves.
// Tick 3 still chooses by tick 2's prices, but prices with scale 1: all 100.
// Tick 4: every market costs 100, and the first of equals, market 0, wins.
TEST(RunBatch, ARunFilesChangesTakeEffectAtTheTicksItNames) {
  const std::string path = TempDir() + "run.csv";
  std::ofstream(path) << "tick,parameter,value\n0,markets,3\n0,cell_size,4\n0,width,12\n"
                         "0,height,12\n0,scale,1.3\n0,travel_rate,2\n1,travel_rate,0\n"
                         "3,scale,1\n";
  const std::vector<Row> rows = ParseCsv(RunWith({"--schedule", path, "--ticks", "5"}).Rows);
  struct Tick {
    int Cells[3];
    double Prices[3];
  };
  const double p9 = 50.11872336272722;
  const Tick ticks[] = {
      {{1, 4, 4}, {81.22523963562355, 61.70338627200095, 61.70338627200095}},
      {{0, 9, 0}, {100, p9, 100}},
      {{0, 9, 0}, {100, p9, 100}},
      {{0, 9, 0}, {100, 100, 100}},
      {{9, 0, 0}, {100, 100, 100}},
  };
  ASSERT_EQ(rows.size(), 1 + 3 * std::size(ticks));
  for (std::size_t t = 0; t < std::size(ticks); ++t) {
    for (std::size_t k = 0; k < 3; ++k) {
      const Row& r = rows[1 + 3 * t + k];
      EXPECT_EQ(r[4], std::to_string(ticks[t].Cells[k])) << "tick " << t << " market " << k;
      EXPECT_NEAR(std::strtod(r[5].c_str(), nullptr), ticks[t].Prices[k], 1e-12)
          << "tick " << t << " market " << k;
    }
  }
  std::remove(path.c_str());
  rmdir(path.substr(0, path.rfind('/')).c_str());
}

// --every K keeps the rows of ticks 0, K, 2K, ... and of the last one, as
// the run with every row has them; the run itself is the same.
TEST(RunBatch, EveryKthTickKeepsThoseRowsOfTheWholeRun) {
  const struct {
    int Ticks;
    int Every;
    std::vector<int> Kept;
  } cases[] = {{8, 3, {0, 3, 6, 7}}, {7, 3, {0, 3, 6}}, {5, 10, {0, 4}}, {1, 4, {0}}, {0, 2, {}}};
  for (const bool summary : {false, true}) {
    for (const auto& c : cases) {
      std::vector<std::string> args{"--markets", "4", "--seed",  "3",
                                    "--runs",    "2", "--ticks", std::to_string(c.Ticks)};
      if (summary) args.push_back("--summary");
      const std::vector<Row> all = ParseCsv(RunWith(args).Rows);
      args.insert(args.end(), {"--every", std::to_string(c.Every)});
      const std::vector<Row> kept = ParseCsv(RunWith(args).Rows);
      std::vector<Row> expected{all.at(0)};
      const std::size_t tick = Column(all.at(0), "tick");
      for (std::size_t r = 1; r < all.size(); ++r)
        if (std::count(c.Kept.begin(), c.Kept.end(), std::stoi(all[r][tick])))
          expected.push_back(all[r]);
      EXPECT_EQ(kept, expected) << c.Ticks << " ticks, every " << c.Every << ", summary "
                                << summary;
      EXPECT_EQ(WrittenTicks(c.Ticks, c.Every), c.Kept.size());
    }
  }
}

TEST(RunBatch, EveryRunOfASweepFollowsTheRunFile) {
  const std::string path = TempDir() + "run.csv";
  std::ofstream(path) << "tick,parameter,value\n0,scale,1.2\n2,travel_rate,0.1\n4,scale,0.98\n"
                         "4,prod_cost,40\n";
  const std::string sweep =
      RunWith({"--schedule", path, "--markets", "5,9", "--cell-size", "12", "--ticks", "6"}).Rows;
  const std::string alone =
      RunWith({"--schedule", path, "--markets", "9", "--cell-size", "12", "--ticks", "6"}).Rows;
  // Run 1's rows are the single run's, after the sweep's columns.
  const std::size_t leading = ParseCsv(SweepColumnsHeader()).at(0).size() - 1;
  std::vector<Row> run1;
  for (Row row : ParseCsv(sweep.substr(sweep.find("\n1,") + 1))) {
    EXPECT_EQ(row.at(Column(ParseCsv(sweep).at(0), "markets")), "9");
    run1.emplace_back(row.begin() + static_cast<std::ptrdiff_t>(leading), row.end());
  }
  const std::vector<Row> single = ParseCsv(alone);
  EXPECT_EQ(run1, std::vector<Row>(single.begin() + 1, single.end()));
  std::remove(path.c_str());
  rmdir(path.substr(0, path.rfind('/')).c_str());
}

TEST(RunBatch, DefaultsPlaceTheMarketsOfTheWindowsFirstSetup) {
  const std::vector<Row> rows = ParseCsv(RunWith({"--ticks", "1"}).Rows);
  const std::pair<int, int> places[] = {{0, 12},    {110, 271}, {150, 171}, {28, 339},  {370, 148},
                                        {281, 341}, {65, 133},  {333, 112}, {353, 116}, {198, 358}};
  ASSERT_EQ(rows.size(), std::size(places) + 1);
  const Row& header = rows[0];
  int cells = 0;
  for (std::size_t k = 0; k < std::size(places); ++k) {
    EXPECT_EQ(rows[k + 1][Column(header, "x")], std::to_string(places[k].first));
    EXPECT_EQ(rows[k + 1][Column(header, "y")], std::to_string(places[k].second));
    // scale 1: prices stay at the product cost
    EXPECT_EQ(rows[k + 1][Column(header, "price")], "100.0");
    cells += std::stoi(rows[k + 1][Column(header, "cells")]);
  }
  EXPECT_EQ(cells, 67 * 67);
}

TEST(RunBatch, PricesReadBackExactly) {
  // Prices after scale 1.1 and 0.98 have all 17 significant digits in play.
  for (const char* scale : {"1.1", "0.98"}) {
    const std::vector<Row> rows = ParseCsv(
        RunWith({"--scale", scale, "--markets", "6", "--cell-size", "9", "--ticks", "3"}).Rows);
    TRunSettings scenario{
        .Markets = {"6"}, .CellSize = {"9"}, .Params = {.Scale = std::strtod(scale, nullptr)}};
    TResult<TRunWorld> run = SetUpWorld(scenario);
    ASSERT_TRUE(run) << run.Message;
    const std::size_t price = Column(rows.at(0), "price");
    std::size_t row = 1;
    for (int tick = 0; tick < 3; ++tick) {
      run.Value->Tick();
      for (const auto& market : run.Value->World->Markets()) {
        ASSERT_LT(row, rows.size());
        EXPECT_EQ(std::strtod(rows[row][price].c_str(), nullptr), market->Price)
            << rows[row][price];
        ++row;
      }
    }
    EXPECT_EQ(row, rows.size());
  }
}

const std::vector<std::string> kSweep = {"--markets",   "2,5", "--scale", "0.98,1.2",
                                         "--runs",      "3",   "--ticks", "5",
                                         "--cell-size", "20",  "--cells", "unused.csv"};

TBatchOptions SweepWith(const std::vector<std::string>& extra) {
  std::vector<std::string> args = kSweep;
  args.insert(args.end(), extra.begin(), extra.end());
  return Options(args);
}

TEST(RunBatch, SweepOutputIsTheSameForAnyNumberOfJobs) {
  const Output one = RunWith(SweepWith({"--jobs", "1"}));
  const std::vector<Row> rows = ParseCsv(one.Rows);
  ASSERT_EQ(Column(rows[0], "run"), 0u);
  // 12 runs in run order, each with 5 ticks of 2 or 5 markets.
  std::vector<int> runs;
  for (std::size_t i = 1; i < rows.size(); ++i) {
    const int run = std::stoi(rows[i][0]);
    if (runs.empty() || runs.back() != run) runs.push_back(run);
  }
  EXPECT_EQ(runs, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
  EXPECT_EQ(rows.size(), 1u + 6 * 5 * 2 + 6 * 5 * 5);
  // Also with runs handing over every tick and holding back after two: the
  // run whose turn it is streams while the others wait.
  for (const TStreamLimits limits : {TStreamLimits{}, TStreamLimits{1, 200}}) {
    for (const char* jobs : {"2", "3", "8"}) {
      const Output many = RunWith(SweepWith({"--jobs", jobs}), limits);
      EXPECT_EQ(many.Rows, one.Rows) << jobs << " jobs, pieces of " << limits.Piece;
      EXPECT_EQ(many.Cells, one.Cells) << jobs << " jobs, pieces of " << limits.Piece;
    }
  }
}

TEST(RunBatch, ShardsTogetherGiveTheWholeSweepOnce) {
  const Output whole = RunWith(SweepWith({"--jobs", "2"}));
  for (int count : {2, 3, 5, 13}) {
    std::vector<std::pair<int, std::string>> lines;  // run, line
    for (int index = 0; index < count; ++index) {
      const std::string shard = std::to_string(index) + "/" + std::to_string(count);
      const Output part = RunWith(SweepWith({"--shard", shard, "--jobs", "2"}));
      std::istringstream in(part.Rows);
      std::string line;
      std::getline(in, line);
      EXPECT_EQ(line + "\n", whole.Rows.substr(0, whole.Rows.find('\n') + 1)) << shard;
      while (std::getline(in, line)) {
        const int run = std::stoi(line);
        EXPECT_EQ(run % count, index) << shard;
        lines.emplace_back(run, line);
      }
    }
    std::stable_sort(lines.begin(), lines.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string merged = whole.Rows.substr(0, whole.Rows.find('\n') + 1);
    for (const auto& [run, line] : lines) merged += line + "\n";
    EXPECT_EQ(merged, whole.Rows) << count << " shards";
  }
}

// Where the rows of the shard's k-th run begin in a table of the shard.
std::size_t StartOfRun(const std::string& table, const TBatchOptions& options, std::uint64_t k) {
  std::string lead(1, '\n');
  lead += std::to_string(options.Shard.RunIndex(k)) + ",";
  const std::size_t at = table.find(lead);
  return at == std::string::npos ? table.size() : at + 1;
}

// A stop asked for while the runs go (here from the progress report, as the
// Python module does on Ctrl-C) ends the batch as stopped, not failed, long
// before its last run.
TEST(RunBatch, AStopEndsTheBatchAsStopped) {
  TBatchArgs args = ParseBatchArgs({"--runs", "400", "--ticks", "200", "--summary", "--jobs", "2"});
  ASSERT_TRUE(args.Value) << args.Message;
  std::ostringstream rows;
  std::stop_source stop;
  TBatchPlan plan;
  std::uint64_t reports = 0;
  plan.Progress = [&](std::uint64_t, std::uint64_t) {
    if (++reports == 2) stop.request_stop();
  };
  const TBatchOutcome outcome = RunBatch(*args.Value, {rows, nullptr, {}}, plan, stop.get_token());
  EXPECT_EQ(outcome.Value, TBatchEnd::Stopped);
  EXPECT_EQ(outcome.Message, "");
  EXPECT_EQ(rows.str().find("\n399,"), std::string::npos);
}

TEST(RunBatch, GoingOnAfterRunsTakenOverGivesTheRestOfTheTables) {
  struct Case {
    std::vector<std::string> Extra;
    std::uint64_t First;  // runs of the shard already written
  };
  const Case cases[] = {{{"--jobs", "1"}, 5},
                        {{"--jobs", "3"}, 1},
                        {{"--jobs", "2", "--shard", "1/3"}, 2},
                        {{"--jobs", "2"}, 12}};  // every run: nothing is left
  for (const Case& c : cases) {
    const TBatchOptions options = SweepWith(c.Extra);
    const Output whole = RunWith(options);
    std::vector<std::uint64_t> seen;
    TBatchPlan plan;
    plan.First = c.First;
    plan.Progress = [&seen](std::uint64_t done, std::uint64_t) { seen.push_back(done); };
    const Output rest = RunWith(options, plan);
    EXPECT_EQ(rest.Rows, whole.Rows.substr(StartOfRun(whole.Rows, options, c.First))) << c.First;
    EXPECT_EQ(rest.Cells, whole.Cells.substr(StartOfRun(whole.Cells, options, c.First))) << c.First;
    // The progress counts the runs taken over as done.
    ASSERT_FALSE(seen.empty());
    EXPECT_GE(seen.front(), c.First * 6) << c.First;  // a setup and 5 ticks per run
  }
}

TEST(RunBatch, TheLocalesDecimalSeparatorChangesNothing) {
  const std::vector<std::string> args = {"--scale",     "1.15", "--travel-rate", "0.037",
                                         "--ticks",     "4",    "--markets",     "5",
                                         "--cell-size", "10"};
  const char saved = platform::DecimalSeparator();
  platform::SetDecimalSeparator('.');
  const Output stop = RunWith(args);
  platform::SetDecimalSeparator(',');
  const Output comma = RunWith(args);
  platform::SetDecimalSeparator(saved);
  EXPECT_EQ(comma.Rows, stop.Rows);
}

struct EdgeCase {
  std::vector<std::string> Args;
  std::string LastRow;
};

void PrintTo(const EdgeCase& c, std::ostream* os) {
  for (const std::string& arg : c.Args) *os << arg << ' ';
}

class EdgeRunTest : public ::testing::TestWithParam<EdgeCase> {};

TEST_P(EdgeRunTest, RunsToTheEnd) {
  const std::string rows = RunWith(GetParam().Args).Rows;
  const auto last = rows.rfind('\n', rows.size() - 2);
  EXPECT_EQ(rows.substr(last + 1), GetParam().LastRow);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EdgeRunTest,
    ::testing::Values(
        // No ticks: the header alone.
        EdgeCase{{"--ticks", "0"}, "tick,market,x,y,cells,price\n"},
        // A cell size of 808 and more leaves no cells: shares are missing.
        EdgeCase{{"--cell-size", "808", "--summary", "--ticks", "2"}, "1,0,,,\n"},
        // One market takes every cell of a 67 x 67 grid.
        EdgeCase{{"--markets", "1", "--ticks", "2", "--summary"}, "1,1,1.0,1.0,100.0\n"},
        // The 16-bit cell size: 65542 is 6.
        EdgeCase{{"--cell-size", "65542", "--markets", "1", "--ticks", "1"},
                 "0,0,0,12,4489,100.0\n"}));

TEST(RunBatch, TheFrameIsTheOffScreenPictureAfterTheLastTick) {
  const std::string dir = TempDir();
  const Output out = RunWith({"--markets", "4", "--cell-size", "8", "--scale", "1.2", "--ticks",
                              "3", "--frame", dir + "frame.png"});
  std::ifstream file(dir + "frame.png", std::ios::binary);
  const std::vector<std::uint8_t> png((std::istreambuf_iterator<char>(file)), {});
  const auto decoded = DecodePng(png);
  ASSERT_TRUE(decoded) << decoded.Message;
  const auto& frame = decoded.Value;

  // The picture as the window draws it, at every tick.
  TResult<TRunWorld> run =
      SetUpWorld(TRunSettings{.Markets = {"4"}, .CellSize = {"8"}, .Params = {.Scale = 1.2}});
  ASSERT_TRUE(run) << run.Message;
  TWorld& world = *run.Value->World;
  platform::TBitmap drawn(world.Def().Width, world.Def().Height);
  world.DrawSetup(drawn.Canvas());
  for (int t = 0; t < 3; ++t) {
    world.DrawCells(drawn.Canvas());
    run.Value->Tick();
    world.DrawMarkets(drawn.Canvas());
  }
  const platform::TSurface& back = drawn.Data();
  ASSERT_EQ(frame->Width(), back.Width());
  ASSERT_EQ(frame->Height(), back.Height());
  int differing = 0;
  for (int y = 0; y < back.Height(); ++y)
    for (int x = 0; x < back.Width(); ++x) differing += frame->Pixel(x, y) != back.Pixel(x, y);
  EXPECT_EQ(differing, 0);
  std::remove((dir + "frame.png").c_str());
  rmdir(dir.c_str());
}

TEST(RunBatch, ASweepWritesOnePicturePerRunOfItsShard) {
  const std::string dir = TempDir();
  RunWith({"--seed", "0:4:1", "--ticks", "1", "--cell-size", "20", "--shard", "1/2", "--frame",
           dir + "f{run}.png"});
  for (int run = 0; run <= 4; ++run) {
    const std::string path = dir + "f" + std::to_string(run) + ".png";
    std::ifstream file(path);
    EXPECT_EQ(file.good(), run % 2 == 1) << path;
    std::remove(path.c_str());
  }
  rmdir(dir.c_str());
}

}  // namespace
