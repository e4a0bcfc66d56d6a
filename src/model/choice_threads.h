#pragma once

#include <cstddef>
#include <functional>
#include <vector>

/// How a step's searches are spread over threads.
enum class TChoiceThreads {
  /// A second thread for big steps, on a machine with more than one core.
  ByWork,
  /// Two threads for every step that can be split, whatever its size and the
  /// machine (so that the tests run the threaded path everywhere).
  Two,
};

/// Shares the work items of a step (boxes of cells, or cells) between the
/// calling thread and a second one: the first half here, the second there.
/// Each cell's answer does not depend on which thread works it out, so the
/// result is the same on any number of threads.
class TWorkSplit {
 public:
  /// Works on `items` items, `work(first, last, gaveUp)` for each share, and
  /// returns in `gaveUp` the cells that found no market below kNoMarketCost,
  /// ascending. A step of `pairs` cell-market pairs is split as Threads says.
  void Run(std::size_t items, std::size_t pairs,
           const std::function<void(std::size_t, std::size_t, std::vector<int>&)>& work,
           std::vector<int>& gaveUp) const;

  /// How steps are spread over threads (ByWork unless set).
  TChoiceThreads Threads = TChoiceThreads::ByWork;

 private:
  bool Splits(std::size_t items, std::size_t pairs) const;
};
