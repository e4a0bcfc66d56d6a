/*
 * Checks how TWorkSplit shares a range of items between threads and gathers the cells that gave
 * up. RunSplit runs a split whose work function records its range and thread in a Shares, which
 * the tests then compare with the expected division.
 */
#include "choice_threads.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <set>
#include <thread>
#include <utility>
#include <vector>

namespace {

struct Shares {
  std::mutex Lock;
  std::vector<std::pair<std::size_t, std::size_t>> Ranges;
  std::set<std::thread::id> Threads;
};

// Runs a split where every item whose index is odd "gives up".
std::vector<int> RunSplit(TChoiceThreads threads, std::size_t items, std::size_t pairs,
                          Shares& shares) {
  TWorkSplit split;
  split.Threads = threads;
  std::vector<int> gaveUp;
  split.Run(
      items, pairs,
      [&](std::size_t first, std::size_t last, std::vector<int>& cells) {
        // Walks backwards, so a share reports its cells in descending order and the ascending
        // result has to come from Run.
        for (std::size_t i = last; i-- > first;)
          if (i % 2 == 1) cells.push_back(static_cast<int>(i));
        // Two shares may get here at once, and both write to the same containers.
        const std::lock_guard<std::mutex> hold(shares.Lock);
        shares.Ranges.emplace_back(first, last);
        shares.Threads.insert(std::this_thread::get_id());
      },
      gaveUp);
  return gaveUp;
}

TEST(WorkSplit, TwoThreadsTakeAHalfEachAndTheCellsThatGaveUpComeBackAscending) {
  Shares shares;
  const std::vector<int> gaveUp = RunSplit(TChoiceThreads::Two, 9, 9, shares);
  EXPECT_EQ(gaveUp, (std::vector<int>{1, 3, 5, 7}));
  // Either share may finish first, so the recorded order means nothing.
  std::sort(shares.Ranges.begin(), shares.Ranges.end());
  EXPECT_EQ(shares.Ranges, (std::vector<std::pair<std::size_t, std::size_t>>{{0, 4}, {4, 9}}));
  EXPECT_EQ(shares.Threads.size(), 2u);
}

TEST(WorkSplit, SmallStepsAndSingleItemsStayOnTheCallingThread) {
  const struct {
    TChoiceThreads Threads;
    std::size_t Items, Pairs;
  } cases[] = {{TChoiceThreads::ByWork, 9, 1000}, {TChoiceThreads::Two, 1, 1'000'000'000}};
  for (const auto& c : cases) {
    Shares shares;
    // Items / 2 is the number of odd indices below Items: 4 for 9 items, none for 1.
    EXPECT_EQ(RunSplit(c.Threads, c.Items, c.Pairs, shares).size(), c.Items / 2);
    ASSERT_EQ(shares.Ranges.size(), 1u) << c.Items;
    EXPECT_EQ(shares.Ranges[0], std::make_pair(std::size_t{0}, c.Items));
    EXPECT_EQ(*shares.Threads.begin(), std::this_thread::get_id());
  }
}

}  // namespace
