#include "interrupt.h"

#include <pybind11/pybind11.h>

bool TInterruptCheck::GoOn(const std::function<void()>& alsoWithTheLock) {
  pybind11::gil_scoped_acquire hold;
  // Counted from before the handlers run, so their own time uses up the interval.
  Next = std::chrono::steady_clock::now() + kInterval;
  if (PyErr_CheckSignals() != 0) return false;
  if (!alsoWithTheLock) return true;
  try {
    alsoWithTheLock();
  } catch (pybind11::error_already_set& e) {
    // Catching took the error out of Python; this sets it again.
    e.restore();
    return false;
  }
  return true;
}

namespace {

// A Ctrl-C that came as the wait ended (a pipe closed at that moment) is not
// lost behind what the wait gave: it is raised now.
template <typename Result>
Result RaisingWhatCameMeanwhile(Result result) {
  if (!PyErr_Occurred() && PyErr_CheckSignals() != 0) throw pybind11::error_already_set();
  return result;
}

}  // namespace

TRunFileRead ReadRunFileInterruptibly(const std::string& path) {
  return RaisingWhatCameMeanwhile(WithoutInterpreterLock([&path] {
    TInterruptCheck check;
    return ReadRunFileOrStop(path, [&check] { return check.Due() && !check.GoOn(); });
  }));
}

TResult<std::unique_ptr<TOutputFile>> CreateOutputInterruptibly(const std::string& path) {
  return RaisingWhatCameMeanwhile(WithoutInterpreterLock([&path] {
    TInterruptCheck check;
    return TOutputFile::Create(path, [&check] { return check.Due() && !check.GoOn(); });
  }));
}

void RaiseIfSet() {
  if (PyErr_Occurred()) throw pybind11::error_already_set();
}
