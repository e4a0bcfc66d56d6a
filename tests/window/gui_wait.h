#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <functional>

/// Runs the message loop until `done` holds; false after five seconds.
inline bool RunUntil(const std::function<bool()>& done) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > 5000) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

/// Runs the message loop for a while.
inline void RunFor(int milliseconds) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < milliseconds) QApplication::processEvents(QEventLoop::AllEvents, 5);
}
