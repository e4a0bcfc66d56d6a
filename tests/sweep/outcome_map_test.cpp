/*
 * Checks the outcome map from two sides: the table it gathers from single runs against the one the
 * batch runner writes for the same sweep, and its link against the request it was made from. A
 * small request builds a map, the map turns a run number into a grid point and settings, and a
 * tally takes the finished runs and gives the table and the colour values. The second test sends
 * good and bad links through the link reader.
 */
#include "outcome_map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>

#include "batch_run.h"

namespace {

// Scale goes over 1, 1.1, 1.2, 1.3 and markets over 6, 9, 12, so the map has 4 columns, 3 rows
// and, with 2 seeds a point, 24 runs; the first test counts on these numbers. The base's market
// count gives way to the Y axis.
TMapRequest SmallMap() {
  TMapRequest request;
  request.Base.Markets = {"12", 12};
  request.Base.CellSize = {"8", 8};
  request.Base.Seed = 5;
  request.X = {TRunSetting::Scale, "1", "1.3", "0.1"};
  request.Y = {TRunSetting::Markets, "6", "12", "3"};
  request.Seeds = 2;
  request.Ticks = 300;
  return request;
}

// The map's runs, taken in any order as the window's threads and the page's
// workers hand them in, give the batch runner's outcome table for the sweep
// its command names; each run lies at the point of its settings, its seeds
// one after another.
TEST(OutcomeMap, ItsTableIsTheBatchRunnersOutcomesInWhateverOrderItsRunsCome) {
  const TResult<TOutcomeMap> made = TOutcomeMap::Make(SmallMap());
  ASSERT_TRUE(made) << made.Message;
  const TOutcomeMap& map = *made.Value;
  ASSERT_EQ(map.Columns(), 4u);
  ASSERT_EQ(map.Rows(), 3u);
  ASSERT_EQ(map.Runs(), 24u);
  for (std::uint64_t run = 0; run < map.Runs(); ++run) {
    const auto [column, row] = map.PointOf(run);
    const TRunSettings settings = map.SettingsOf(run);
    EXPECT_EQ(settings.Params.Scale, map.XAxis()[column]) << run;
    EXPECT_EQ(settings.Markets.Stored, map.YAxis()[row]) << run;
    const std::uint64_t first = map.FirstRunAt(column, row);
    // With 2 seeds a point, run - first is 0 or 1, so each point is run with seeds 5 and 6.
    EXPECT_EQ(settings.Seed, 5 + run - first) << run;
  }

  std::vector<std::uint64_t> order(map.Runs());
  for (std::uint64_t run = 0; run < map.Runs(); ++run) order[run] = run;
  std::shuffle(order.begin(), order.end(), std::mt19937(7));
  TMapTally tally(map);
  for (const std::uint64_t run : order) {
    // Asked before each run is recorded, the last one included: 23 runs of 24 must still give no
    // table.
    EXPECT_TRUE(tally.Table().empty());
    tally.Record(run, *map.Run(run).Value);
  }
  ASSERT_TRUE(tally.Complete());

  const std::string command = map.Command("tomvelar-batch", "-");
  std::vector<std::string> args;
  std::istringstream words(command);
  // Splitting at blanks needs a command in which no argument holds a blank or a quote. The first
  // word is the program's name, which the parser does not take.
  for (std::string word; words >> word;) args.push_back(word);
  args.erase(args.begin());
  const TBatchArgs batch = ParseBatchArgs(args);
  ASSERT_TRUE(batch.Value) << batch.Message;
  std::ostringstream rows;
  ASSERT_EQ(RunBatch(*batch.Value, {rows, nullptr, {}}).Value, TBatchEnd::Done);
  EXPECT_EQ(tally.Table(), rows.str()) << command;

  // A point's colour is the mean of its seeds' values, within the range shown.
  const auto [least, most] = tally.Range(TMapColour::Hhi);
  for (std::size_t column = 0; column < map.Columns(); ++column)
    for (std::size_t row = 0; row < map.Rows(); ++row) {
      const std::uint64_t first = map.FirstRunAt(column, row);
      const double mean =
          (tally.OutcomeOf(first)->Most.Hhi + tally.OutcomeOf(first + 1)->Most.Hhi) / 2;
      // Exact equality of doubles can be asked here because two values have the same sum in either
      // order. With three or more seeds the order of adding could change the last bits.
      EXPECT_EQ(tally.ValueAt(column, row, TMapColour::Hhi), mean);
      EXPECT_GE(mean, least);
      EXPECT_LE(mean, most);
    }
}

// A map's link opens the same map; what is no map is refused, saying why.
TEST(OutcomeMap, ALinkOpensTheSameMapAndWhatIsNoMapIsRefused) {
  const TMapRequest request = SmallMap();
  const TOutcomeMap map = *TOutcomeMap::Make(request).Value;
  // The link carries the axes, seeds, ticks and colour; the settings it does not name come from
  // the base given beside it.
  const TResult<TMapRequest> read = ReadMapLink(map.LinkValue(), request.Base);
  ASSERT_TRUE(read) << read.Message;
  EXPECT_EQ(TOutcomeMap::Make(*read.Value).Value->LinkValue(), map.LinkValue());

  // Said is a piece of the refusal, not the whole of it. The last link asks for 2000 x 1000 points
  // with one seed, 2,000,000 runs, twice the limit.
  const struct {
    const char* Link;
    const char* Said;
  } bad[] = {
      {"scale:1:2,hhi", "expected X,Y,seeds,ticks,colour"},
      {"speed:1:2:1,markets:1:3:1,1,10,hhi",
       "X: \"speed\" is no setting; a map goes over markets, cell_size, scale, travel_rate, "
       "prod_cost"},
      {"scale:1:1.3:0.1,markets:1:3,1,10,hhi",
       "Y: \"markets:1:3\" is not a setting and its range, setting:first:last:step"},
      {"scale:1:1.3:0.1,markets:1:3:1,1,99999999999,hhi",
       "ticks: \"99999999999\" is outside 0 to 2147483647"},
      {"scale:1:1.3:0.1,markets:1:3:1,1,-1,hhi", "ticks: \"-1\" is outside 0 to 2147483647"},
      {"scale:1:1.3:0.1,markets:1:3:1,1,ten,hhi", "ticks: \"ten\" is not a whole number"},
      {"scale:1:1.3:0.1,markets:1:3:1,2000000,10,hhi",
       "seeds: \"2000000\" is outside 1 to 1000000"},
      {"scale:1:1.3:0.1,markets:0:3:1,1,10,hhi", "markets: "},
      {"seed:1:9:1,markets:1:3:1,1,10,hhi", "seed: not a setting a map goes over"},
      {"scale:1:1.3:0.1,scale:1:2:1,1,10,hhi", "the same setting"},
      {"scale:1:1.3:0.1,markets:1:3:1,1,10,blue",
       "colour: \"blue\" is no colouring of a map; the colourings are active_markets,"},
      {"scale:1:1.3:0,markets:1:3:1,1,10,hhi", "needs a step above 0"},
      {"scale:1:1.3:0.1,markets:1:3:1,0,10,hhi", "seeds: \"0\" is outside 1 to 1000000"},
      {"markets:1:2000:1,cell_size:1:1000:1,1,10,hhi", "more than the 1000000 a map may have"},
  };
  for (const auto& b : bad) {
    const TResult<TMapRequest> refused = ReadMapLink(b.Link, request.Base);
    ASSERT_FALSE(refused) << b.Link;
    EXPECT_TRUE(refused.Message.starts_with("map: ")) << refused.Message;
    EXPECT_NE(refused.Message.find(b.Said), std::string::npos) << refused.Message;
  }
}

}  // namespace
