#include "choice_threads.h"

#include <algorithm>
#include <thread>

#include "processors.h"

namespace {

// With this many cell-market pairs a step is worth a second thread.
constexpr std::size_t kThreadPairs = 1'000'000;

}  // namespace

bool TWorkSplit::Splits(std::size_t items, std::size_t pairs) const {
  if (items < 2) return false;
  if (Threads == TChoiceThreads::Two) return true;
  return pairs >= kThreadPairs && platform::UsableProcessors() > 1;
}

void TWorkSplit::Run(std::size_t items, std::size_t pairs,
                     const std::function<void(std::size_t, std::size_t, std::vector<int>&)>& work,
                     std::vector<int>& gaveUp) const {
  if (Splits(items, pairs)) {
    const std::size_t half = items / 2;
    std::vector<int> secondGaveUp;
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
    // A build without threads (the page) does the halves one after the
    // other: each cell's answer does not depend on which half it is in.
    work(half, items, secondGaveUp);
    work(0, half, gaveUp);
#else
    {
      std::thread second(work, half, items, std::ref(secondGaveUp));
      // Joined however the first half ends, before its cells are taken.
      struct TJoin {
        std::thread& Thread;
        ~TJoin() { Thread.join(); }
      } join{second};
      work(0, half, gaveUp);
    }
#endif
    gaveUp.insert(gaveUp.end(), secondGaveUp.begin(), secondGaveUp.end());
  } else {
    work(0, items, gaveUp);
  }
  std::sort(gaveUp.begin(), gaveUp.end());
}
