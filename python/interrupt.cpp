#include "interrupt.h"

#include <pybind11/pybind11.h>

bool TInterruptCheck::GoOn() {
  pybind11::gil_scoped_acquire hold;
  Next = std::chrono::steady_clock::now() + kInterval;
  return PyErr_CheckSignals() == 0;
}
