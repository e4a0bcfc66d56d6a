#pragma once

#include <pybind11/pybind11.h>

#include <optional>
#include <string>
#include <vector>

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

/// What splits run()'s or outcomes()' sweep (`function`) into shards
/// elsewhere, checked here first: the batch runner's arguments (args), the
/// run file of a DataFrame's schedule for its standard input (run_file, or
/// None), the number of runs, whether jobs was given, the table's columns
/// (name, real) and the table's attrs.
pybind11::dict ShardPlan(const std::string& function, const pybind11::object& ticks, bool summary,
                         const pybind11::kwargs& keywords);

/// Writes the shard that `args` (the batch runner's, with --shard and --out)
/// ask for, as tomvelar-batch does, without the interpreter lock; a run file
/// given as "-" is `runFile`. ValueError for arguments it refuses.
void RunShard(const std::vector<std::string>& args, const std::optional<std::string>& runFile);

/// Merges the parts written by RunShard into `out`, as tomvelar-batch
/// --merge does, with its checks: ValueError for parts that are not one
/// whole sweep.
void MergeParts(const std::vector<std::string>& parts, const std::string& out);
