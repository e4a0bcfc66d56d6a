#pragma once

#include <pybind11/pybind11.h>

/// Runs what tomvelar-batch runs for the keywords (the settings of World,
/// each a number or, for a sweep, a list, tuple, range or "start:stop:step"
/// text; runs, ticks, every, jobs and schedule as the batch runner's options)
/// and returns its rows as a table with the batch runner's columns: one row
/// per market and tick, or with `summary` one per tick; with until_settled,
/// each run's rows end where it settled. The columns are
/// filled straight from the runs, without the interpreter lock; `progress`
/// (a callable or None) is called now and then with the work done and in
/// all, and Ctrl-C stops it with KeyboardInterrupt at any time.
pybind11::object Run(const pybind11::object& ticks, bool summary, const pybind11::kwargs& keywords);

/// Where each run of the keywords' sweep ends up (tomvelar-batch
/// --until-settled --outcomes): one row per run, its settings and its
/// outcome, ticked until it settles, `ticks` at most.
pybind11::object Outcomes(const pybind11::object& ticks, const pybind11::kwargs& keywords);
