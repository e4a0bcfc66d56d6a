#pragma once

#include <Python.h>
#include <cxxabi.h>

#include <chrono>
#include <functional>
#include <string>
#include <type_traits>

#include "output_file.h"
#include "run_file.h"

/// Runs `work` (plain C++, no Python object) without the interpreter lock,
/// and takes the lock back in plain code, never in a destructor. While the
/// interpreter shuts down, a daemon thread that asks for the lock back is
/// ended by it, its stack unwound; a destructor could not let that through
/// (the program would abort), plain code lets it pass.
template <typename Work>
auto WithoutInterpreterLock(Work&& work) -> decltype(work()) {
  PyThreadState* const state = PyEval_SaveThread();
  try {
    if constexpr (std::is_void_v<decltype(work())>) {
      work();
      PyEval_RestoreThread(state);
    } else {
      auto result = work();
      PyEval_RestoreThread(state);
      return result;
    }
  } catch (abi::__forced_unwind&) {
    throw;  // the thread is being ended: it holds no lock to give back
  } catch (...) {
    PyEval_RestoreThread(state);
    throw;
  }
}

/// Lets a computation that runs without the interpreter lock be stopped with
/// Ctrl-C: now and then it takes the lock back and runs Python's signal
/// handlers. Create and use it on the thread that called from Python.
class TInterruptCheck {
 public:
  /// How often the handlers get their turn.
  static constexpr std::chrono::milliseconds kInterval{50};

  /// True when the handlers are due again.
  bool Due() const { return std::chrono::steady_clock::now() >= Next; }

  /// Takes the lock and runs the handlers, then `alsoWithTheLock`. False
  /// when one of them raised (the exception is left set for the caller to
  /// pass on); true to go on.
  bool GoOn(const std::function<void()>& alsoWithTheLock = {});

 private:
  std::chrono::steady_clock::time_point Next = std::chrono::steady_clock::now() + kInterval;
};

/// Reads a run file as ReadRunFile does, without the interpreter lock: Ctrl-C
/// stops a read that waits on a pipe or a device (a FIFO with no writer yet,
/// a terminal). Then the read is refused and Python's exception is left set,
/// for the caller to raise (RaiseIfSet).
TRunFileRead ReadRunFileInterruptibly(const std::string& path);

/// Creates an output as TOutputFile::Create does, without the interpreter
/// lock: Ctrl-C stops an open that waits for a named pipe's reader. Then the
/// open is refused and Python's exception is left set (RaiseIfSet).
TResult<std::unique_ptr<TOutputFile>> CreateOutputInterruptibly(const std::string& path);

/// Raises Python's exception, if one is set (by a read that was stopped).
void RaiseIfSet();
