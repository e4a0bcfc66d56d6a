/*
 * Checks how text becomes a list of numbers, how a sweep turns a run number into settings, and how
 * shards divide the runs. ExpandNumbers is driven by a table of texts, where a refused text must
 * come with a message. A small sweep built by hand is compared with settings worked out for chosen
 * run numbers. The shard test gathers the run numbers of all shards and checks that together they
 * give each run once.
 */
#include "sweep.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>

namespace {

struct ExpandCase {
  const char* Text;
  std::vector<double> Values;  // empty: refused
};

// GoogleTest finds this by the namespace of its argument, so it must stay in the same namespace as
// ExpandCase. It makes a failing case show its text.
void PrintTo(const ExpandCase& c, std::ostream* os) { *os << '"' << c.Text << '"'; }

class ExpandNumbersTest : public ::testing::TestWithParam<ExpandCase> {};

TEST_P(ExpandNumbersTest, GivesTheValuesOrRefuses) {
  const auto read = ExpandNumbers(GetParam().Text);
  // An empty list stands for a refusal, so the table cannot express a text that is accepted and
  // gives no values. The return keeps the code below from reading a value that is not there.
  if (GetParam().Values.empty()) {
    EXPECT_FALSE(read) << GetParam().Text;
    EXPECT_FALSE(read.Message.empty());
    return;
  }
  ASSERT_TRUE(read) << read.Message;
  const std::vector<double>& values = *read.Value;
  // This has to end the test on a mismatch, because the loop uses one index for both lists.
  ASSERT_EQ(values.size(), GetParam().Values.size());
  for (std::size_t i = 0; i < values.size(); ++i)
    EXPECT_NEAR(values[i], GetParam().Values[i], 1e-12) << GetParam().Text << " #" << i;
}

// In 1:2.5:1 the next value, 3, would pass the stop, so the list ends at 2. In 1:3:1,2 the range
// already gives 2, so the single 2 is a repeat and is refused. 1e400 is too large for a double,
// and 0:1e9:1 would give 1,000,000,001 values.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExpandNumbersTest,
    ::testing::Values(ExpandCase{"1.1", {1.1}}, ExpandCase{"5,20, 7", {5, 20, 7}},
                      ExpandCase{"5:20:5", {5, 10, 15, 20}},
                      // The stop is kept although 0.98 + 16 * 0.02 is not exactly 1.3.
                      ExpandCase{"0.98:1.3:0.02",
                                 {0.98, 1.0, 1.02, 1.04, 1.06, 1.08, 1.1, 1.12, 1.14, 1.16, 1.18,
                                  1.2, 1.22, 1.24, 1.26, 1.28, 1.3}},
                      ExpandCase{"1:2.5:1", {1, 2}}, ExpandCase{"3:3:1", {3}},
                      // The allowance that keeps the stop never passes it.
                      ExpandCase{"1:2:0.3333333334", {1, 1.3333333334, 1.6666666668, 2}},
                      ExpandCase{"+5", {5}}, ExpandCase{"0,0.5", {0, 0.5}},
                      ExpandCase{"1,4:6:1,9", {1, 4, 5, 6, 9}}, ExpandCase{"-0.1", {-0.1}},
                      ExpandCase{"1e-3", {0.001}},
                      // A comma always separates values, never decimals.
                      ExpandCase{"1,5", {1, 5}},
                      // Refused: other separators, gaps, reversed or stepless ranges, words.
                      ExpandCase{"0.05;0.1", {}}, ExpandCase{"", {}}, ExpandCase{"1,,2", {}},
                      ExpandCase{"2:1:1", {}}, ExpandCase{"1:2:0", {}}, ExpandCase{"1:2:-1", {}},
                      ExpandCase{"1:2", {}}, ExpandCase{"1:2:3:4", {}}, ExpandCase{"nan", {}},
                      ExpandCase{"inf", {}}, ExpandCase{"1e400", {}}, ExpandCase{"0:1e9:1", {}},
                      ExpandCase{"one", {}},
                      // Doubled signs; a leading zero or a repeat in a list, most
                      // likely a decimal comma.
                      ExpandCase{"+-5", {}}, ExpandCase{"-+5", {}}, ExpandCase{"1:+-2:1", {}},
                      ExpandCase{"0,05", {}}, ExpandCase{"1,-05", {}}, ExpandCase{"1,1", {}},
                      ExpandCase{"1:3:1,2", {}}));

TEST(ExpandNumbers, ACommaListThatLooksLikeADecimalPointsToTheFullStop) {
  for (const char* text : {"0,05", "1,1", "1,00"}) {
    const auto read = ExpandNumbers(text);
    EXPECT_FALSE(read);
    EXPECT_NE(read.Message.find("use a full stop as decimal separator"), std::string::npos)
        << read.Message;
  }
}

TEST(ExpandNumbers, TheLastValueOfARangeIsAtOrBelowItsStop) {
  for (const char* text : {"1:2:0.3333333334", "0.98:1.3:0.02", "0:1:0.1", "0.1:0.7:0.2"}) {
    const auto read = ExpandNumbers(text);
    ASSERT_TRUE(read) << read.Message;
    // The stop follows the first colon, and strtod ends at the next one: for 0.98:1.3:0.02 it
    // reads 1.3.
    const double stop = std::strtod(std::strchr(text, ':') + 1, nullptr);
    // This bound has no tolerance. Three steps of 0.3333333334 from 1 come to 2.0000000002, so the
    // last value has to be brought back to 2 to pass.
    EXPECT_LE(read.Value->back(), stop) << text;
    EXPECT_NEAR(read.Value->back(), stop, 1e-9) << text;
  }
}

TSweep TwoByThreeByTwoSeeds() {
  TSweep sweep;
  sweep.Of(TRunSetting::Markets) = {{2, "2"}, {3, "3"}};
  sweep.Of(TRunSetting::Scale) = {{1.0}, {1.1}, {1.2}};
  sweep.Of(TRunSetting::Seed) = {{7}, {4294967295.0}};
  sweep.Repeats = 2;
  return sweep;
}

TEST(Sweep, NumbersRunsWithTheSeedFastestAndRepeatsFollowingEachSeed) {
  const TSweep sweep = TwoByThreeByTwoSeeds();
  ASSERT_EQ(sweep.RunCount(), 2u * 3u * 2u * 2u);
  struct Expected {
    std::uint64_t Index;
    int Markets;
    double Scale;
    std::uint32_t Seed;
  };
  // There are 3 * 2 * 2 = 12 runs per market count, 4 per scale and 2 per seed. Run 11 is 0 * 12 +
  // 2 * 4 + 1 * 2 + 1: the first market count, the third scale, the second seed and its second
  // repeat, so the seed is 4294967295 + 1, which wraps to 0.
  const Expected table[] = {
      {0, 2, 1.0, 7},           {1, 2, 1.0, 8},
      {2, 2, 1.0, 4294967295u}, {3, 2, 1.0, 0},  // the 32-bit state wraps
      {4, 2, 1.1, 7},           {11, 2, 1.2, 0},
      {12, 3, 1.0, 7},          {23, 3, 1.2, 0},
  };
  for (const Expected& e : table) {
    const TSweepRun run = sweep.RunAt(e.Index);
    EXPECT_EQ(run.Index, e.Index);
    EXPECT_EQ(run.Settings.Markets.Stored, e.Markets) << e.Index;
    EXPECT_EQ(run.Settings.Params.Scale, e.Scale) << e.Index;
    EXPECT_EQ(run.Settings.Seed, e.Seed) << e.Index;
  }
}

TEST(Sweep, RunCountIsZeroWhenTheProductOverflows) {
  TSweep sweep;
  sweep.Of(TRunSetting::Seed).assign(1000000, {0});
  sweep.Of(TRunSetting::Scale).assign(1000000, {1.0});
  sweep.Of(TRunSetting::TravelRate).assign(1000000, {0.05});
  // The three lists alone give 10^18 runs, which still fits in 64 bits. The repeats take the
  // product to 4 * 10^27, past the limit of about 1.8 * 10^19.
  sweep.Repeats = 4000000000u;
  EXPECT_EQ(sweep.RunCount(), 0u);
}

TEST(Shard, EveryRunBelongsToExactlyOneShard) {
  for (std::uint64_t runs : {0u, 1u, 7u, 12u}) {
    for (std::uint64_t count : {1u, 2u, 5u, 13u}) {
      // A multiset keeps duplicates, so a run handed out twice makes the size wrong instead of
      // vanishing.
      std::multiset<std::uint64_t> seen;
      for (std::uint64_t index = 0; index < count; ++index) {
        const TShard shard{index, count};
        // With more shards than runs, such as 13 for 7, some shards have size 0 and add nothing
        // here.
        for (std::uint64_t k = 0; k < shard.Size(runs); ++k) seen.insert(shard.RunIndex(k));
      }
      ASSERT_EQ(seen.size(), runs) << runs << " runs in " << count << " shards";
      std::uint64_t expected = 0;
      // The set is read in ascending order, so the runs must come out as 0, 1, 2 and so on without
      // a gap.
      for (std::uint64_t run : seen) EXPECT_EQ(run, expected++);
    }
  }
}

}  // namespace
