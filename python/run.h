#pragma once

#include <pybind11/pybind11.h>

/// Runs what tomvelar-batch runs for the settings (keywords of World, each a
/// number or, for a sweep, a list, tuple, range or "start:stop:step" text;
/// `runs` repeats each point with the next seeds) and returns its rows as a
/// table with the batch runner's columns: one row per market and tick, or
/// with `summary` one per tick. Runs without the interpreter lock; Ctrl-C
/// stops it with KeyboardInterrupt.
pybind11::object Run(const pybind11::object& ticks, bool summary, const pybind11::kwargs& settings);
