/*
 * Checks the text a sweep writes as CSV: the columns that describe a run, the market rows they are
 * put in front of, and numbers that are missing. Fields splits the header and a run's prefix
 * alike, so names and values can be paired by position.
 */
#include "batch_csv.h"

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <string>
#include <vector>

namespace {

// The fields of a line of the sweep's columns, each ended by a comma.
std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  // Empty fields are kept, and text after the last comma is left out: "a,,b," gives "a", "" and
  // "b".
  for (std::size_t at = 0, comma; (comma = line.find(',', at)) != std::string::npos; at = comma + 1)
    fields.push_back(line.substr(at, comma - at));
  return fields;
}

TEST(BatchCsv, SweepColumnsLeadEveryRow) {
  TSweepRun run;
  run.Index = 12;
  run.Settings.Markets = {"70000", 4464};
  run.Settings.CellSize = {"6", 6};
  run.Settings.Params.Scale = 1.3;
  run.Settings.Params.TravelRate = 0.002;
  // Set directly, without the reader that refuses negative costs, so this shows only how the
  // number is written.
  run.Settings.Params.ProdCost = -5;
  run.Settings.Seed = 4294967295u;
  const std::string prefix = SweepColumnsOf(run);
  const std::string header = SweepColumnsHeader();
  // Each value under its name (a count as it is stored), the run first and
  // the seed, which varies fastest, last.
  const std::vector<std::string> names = Fields(header);
  const std::vector<std::string> values = Fields(prefix);
  // The loop below indexes the values by the names' positions, so unequal lengths have to stop the
  // test.
  ASSERT_EQ(values.size(), names.size()) << header << "\n" << prefix;
  EXPECT_EQ(names.front(), "run");
  EXPECT_EQ(names.back(), "seed");
  const std::map<std::string, std::string> expected = {
      {"run", "12"},         {"markets", "4464"},      {"cell_size", "6"},
      {"scale", "1.3"},      {"travel_rate", "0.002"}, {"prod_cost", "-5"},
      {"seed", "4294967295"}};
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (expected.contains(names[i])) {
      EXPECT_EQ(values[i], expected.at(names[i])) << names[i];
    }
  }

  std::string rows;
  // A market's number is its place in this array: the second entry becomes "9,1,403,0,0,1e-07",
  // which is tick 9, market 1, x 403, y 0, no cells and the price.
  const TMarketRow markets[] = {{0, 12, 40, 63.03}, {403, 0, 0, 1e-7}};
  AppendMarketRows(rows, prefix, 9, markets);
  EXPECT_EQ(TicksHeader(header, false), header + "tick,market,x,y,cells,price\n");
  EXPECT_EQ(rows, prefix + "9,0,0,12,40,63.03\n" + prefix + "9,1,403,0,0,1e-07\n");
}

TEST(BatchCsv, ANumberThatIsNoneReadsAsMissingInROrPandas) {
  std::string row;
  // The second value is a NaN with its sign turned, which plain formatting may write as "-nan";
  // both have to come out as "NaN".
  AppendCsvRow(row, "", 1, std::numeric_limits<double>::quiet_NaN(),
               -std::numeric_limits<double>::quiet_NaN(), 0.5);
  EXPECT_EQ(row, "1,NaN,NaN,0.5\n");
}

}  // namespace
