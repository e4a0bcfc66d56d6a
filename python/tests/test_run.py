import subprocess
import sys

import numpy as np
import pytest

import tomvelar
from conftest import BATCH, assert_same_columns, batch_args, csv_columns, run_batch

CASES = {
    "the first setup": {},
    "one world": dict(ticks=30, markets=20, cell_size=4, scale=1.2, travel_rate=0.1, seed=7),
    "a small area": dict(ticks=8, markets=6, width=150, height=90, prod_cost=40, scale=0.98),
    "a summary": dict(ticks=40, summary=True, markets=30, scale=1.3),
    "a sweep": dict(ticks=5, markets=[3, 12], scale=np.array([0.98, 1.25]), runs=2, seed=5),
    "a range, summed up": dict(ticks=6, summary=True, scale="0.9:1.3:0.2", travel_rate=(0.05, 1)),
    "no cells": dict(ticks=3, summary=True, cell_size=808),
    "no ticks": dict(ticks=0),
}


@pytest.mark.parametrize("settings", CASES.values(), ids=CASES.keys())
def test_rows_are_the_batch_runners(settings):
    expected = csv_columns(run_batch(*batch_args(**settings)))
    assert_same_columns(tomvelar.run(**settings), expected)


def test_whole_and_real_columns_keep_their_types():
    # At scale 1 every price is the whole product cost; it stays a real.
    table = tomvelar.run(ticks=2, markets=[2, 3])
    assert table["price"].dtype == np.float64
    assert all(table[c].dtype == np.int64 for c in ("run", "markets", "seed", "tick", "cells"))


def test_without_pandas_a_dict_of_arrays(monkeypatch):
    monkeypatch.setitem(__import__("sys").modules, "pandas", None)
    table = tomvelar.run(ticks=2, summary=True)
    assert isinstance(table, dict)
    assert list(table) == ["tick", "active_markets", "largest_share", "hhi", "mean_price"]
    assert isinstance(table["hhi"], np.ndarray)
    markets = tomvelar.World().markets
    assert isinstance(markets, dict) and list(markets) == ["x", "y", "cells", "price", "colour"]


def test_unknown_settings_are_refused():
    with pytest.raises(TypeError, match="'speed'"):
        tomvelar.run(speed=2)
    with pytest.raises(TypeError, match="scale: expected a number, not dict"):
        tomvelar.run(scale={})


@pytest.mark.parametrize("empty", [[], (), range(3, 3), np.array([])], ids=repr)
def test_an_empty_list_is_refused_by_name(empty):
    with pytest.raises(ValueError, match="^scale: the list is empty"):
        tomvelar.run(ticks=1, scale=empty)


def test_rows_that_cannot_fit_in_memory_are_refused_before_running():
    with pytest.raises(MemoryError, match="summary=True"):
        tomvelar.run(ticks=2**31 - 1, markets=65535, runs=1000)


def test_a_list_of_one_value_is_a_sweep_of_one_point():
    table = tomvelar.run(ticks=2, markets=[10], scale=np.array([1.1]))
    assert list(table)[:2] == ["run", "markets"]
    assert_same_columns(table, csv_columns(run_batch(*batch_args(ticks=2, markets=10, scale=1.1,
                                                                 runs=1))))


def test_version_and_jobs_follow_the_processors_this_process_may_use():
    # The module's version is the programs'.
    version = subprocess.run([BATCH, "--version"], capture_output=True, text=True).stdout
    assert version == f"tomvelar-batch {tomvelar.__version__}\n"
    # Under an affinity of one processor, run() takes one thread for its runs
    # (beside the calling thread) unless told otherwise.
    child = ("import os, threading, time, tomvelar\n"
             "os.sched_setaffinity(0, {next(iter(os.sched_getaffinity(0)))})\n"
             "peak = [0]; done = []\n"
             "def watch():\n"
             "    while not done:\n"
             "        peak[0] = max(peak[0], len(os.listdir('/proc/self/task'))); time.sleep(0.001)\n"
             "w = threading.Thread(target=watch); w.start()\n"
             "before = len(os.listdir('/proc/self/task'))\n"
             "tomvelar.run(ticks=300, runs=8, markets=200, cell_size=3, summary=True)\n"
             "done.append(1); w.join()\n"
             "print(peak[0] - before)\n")
    extra = subprocess.run([sys.executable, "-c", child], capture_output=True, text=True,
                           check=True).stdout
    assert int(extra) <= 1, extra
