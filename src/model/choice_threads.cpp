#include "choice_threads.h"

#include <algorithm>
#include <thread>

namespace {

// With this many cell-market pairs a step is worth a second thread.
constexpr std::size_t kThreadPairs = 1'000'000;

}  // namespace

bool TWorkSplit::Splits(std::size_t items, std::size_t pairs) const {
  if (items < 2) return false;
  if (Threads == TChoiceThreads::Two) return true;
  return pairs >= kThreadPairs && std::thread::hardware_concurrency() > 1;
}

void TWorkSplit::Run(std::size_t items, std::size_t pairs,
                     const std::function<void(std::size_t, std::size_t, std::vector<int>&)>& work,
                     std::vector<int>& gaveUp) const {
  if (Splits(items, pairs)) {
    const std::size_t half = items / 2;
    std::vector<int> secondGaveUp;
    std::jthread second(work, half, items, std::ref(secondGaveUp));
    work(0, half, gaveUp);
    second.join();
    gaveUp.insert(gaveUp.end(), secondGaveUp.begin(), secondGaveUp.end());
  } else {
    work(0, items, gaveUp);
  }
  std::sort(gaveUp.begin(), gaveUp.end());
}
