#pragma once

#include <chrono>

/// Lets a computation that runs without the interpreter lock be stopped with
/// Ctrl-C: now and then it takes the lock back and runs Python's signal
/// handlers. Create and use it on the thread that called from Python.
class TInterruptCheck {
 public:
  /// How often the handlers get their turn.
  static constexpr std::chrono::milliseconds kInterval{50};

  /// True when the handlers are due again.
  bool Due() const { return std::chrono::steady_clock::now() >= Next; }

  /// Takes the lock and runs the handlers. False when one of them raised (the
  /// exception is left set for the caller to pass on); true to go on.
  bool GoOn();

 private:
  std::chrono::steady_clock::time_point Next = std::chrono::steady_clock::now() + kInterval;
};
