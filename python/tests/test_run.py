import os
import subprocess
import sys
import time

import numpy as np
import pytest

import pandas as pd

import tomvelar
from conftest import (BATCH, ROOT, assert_same_columns, batch_args, batch_message, csv_columns,
                      run_batch)

RUNS = ROOT / "lessons" / "examples"

CASES = {
    "the first setup": {},
    "one world": dict(ticks=30, markets=20, cell_size=4, scale=1.2, travel_rate=0.1, seed=7),
    "a small area": dict(ticks=8, markets=6, width=150, height=90, prod_cost=40, scale=0.98),
    "a summary": dict(ticks=40, summary=True, markets=30, scale=1.3),
    "a sweep": dict(ticks=5, markets=[3, 12], scale=np.array([0.98, 1.25]), runs=2, seed=5),
    "a range, summed up": dict(ticks=6, summary=True, scale="0.9:1.3:0.2", travel_rate=(0.05, 1)),
    "no cells": dict(ticks=3, summary=True, cell_size=808),
    "no ticks": dict(ticks=0),
    "every fourth tick": dict(ticks=11, every=4, markets=[4, 5], jobs=1),
    "a run file": dict(ticks=12, summary=True, schedule=str(RUNS / "travel-dearer-halfway.csv")),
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
    # A pandas removed in part, whose compiled parts import as an empty namespace.
    import types
    monkeypatch.setitem(sys.modules, "pandas", types.ModuleType("pandas"))
    assert isinstance(tomvelar.run(ticks=2, summary=True), dict)


def test_unknown_settings_are_refused():
    with pytest.raises(TypeError, match="'speed'"):
        tomvelar.run(speed=2)
    with pytest.raises(TypeError, match="scale: expected a number, not dict"):
        tomvelar.run(scale={})


@pytest.mark.parametrize("empty", [[], (), range(3, 3), np.array([])], ids=repr)
def test_an_empty_list_is_refused_by_name(empty):
    with pytest.raises(ValueError, match="^scale: the list is empty"):
        tomvelar.run(ticks=1, scale=empty)


def _endless():
    seed = 0
    while True:
        yield seed
        seed += 1


@pytest.mark.parametrize("values", [range(10**12), range(10**20), np.arange(2 * 10**6),
                                    _endless()], ids=["range", "huge range", "array", "generator"])
def test_sweeps_too_large_to_list_are_refused_at_once(values):
    started = time.process_time()
    with pytest.raises(ValueError, match="^seed: more than 1000000 values"):
        tomvelar.run(ticks=1, summary=True, seed=values)
    assert time.process_time() - started < 1


def test_a_generator_of_values_sweeps_as_its_list():
    by_list = tomvelar.run(ticks=2, summary=True, scale=[1.0, 1.1])
    assert by_list.equals(tomvelar.run(ticks=2, summary=True, scale=(s for s in (1.0, 1.1))))


def test_a_schedules_parameters_are_names_of_settings():
    frame = pd.DataFrame([[0, "markets,7\n0,scale", 1.1]], columns=["tick", "parameter", "value"])
    with pytest.raises(ValueError, match="parameter \"markets,7\\\\n0,scale\" is no setting"):
        tomvelar.run(ticks=2, schedule=frame)


@pytest.mark.parametrize("call", [
    lambda: tomvelar.run(ticks=1, seed="1\udce9"),
    lambda: tomvelar.outcomes(ticks=1, scale="1\udce9"),
    lambda: tomvelar.run(ticks=1, schedule=pd.DataFrame(
        {"tick": [0], "parameter": ["scale"], "value": ["1\udce9"]})),
], ids=["run", "outcomes", "schedule"])
def test_text_decoded_with_surrogates_is_read_as_its_bytes(call):
    # As a Latin-1 file read with surrogateescape gives it: the byte the batch runner would read.
    with pytest.raises(ValueError, match=r'"1\\xe9" is not a (whole )?number'):
        call()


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
    assert version.splitlines()[0] == f"tomvelar-batch {tomvelar.__version__}"
    assert "License MIT" in version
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


def test_a_schedule_as_a_dataframe_is_the_run_file():
    path = RUNS / "prices-that-swing.csv"
    frame = pd.read_csv(path)
    expected = tomvelar.run(ticks=9, summary=True, schedule=path)
    pd.testing.assert_frame_equal(tomvelar.run(ticks=9, summary=True, schedule=frame), expected)
    given_twice = frame[frame.parameter == "scale"]
    with pytest.raises(ValueError, match="gives scale, and so does scale="):
        tomvelar.run(ticks=1, schedule=given_twice, scale=1.1)
    with pytest.raises(ValueError, match="the columns tick, parameter and value"):
        tomvelar.run(ticks=1, schedule=frame.rename(columns={"value": "to"}))
    # Text values, as a run file is text; and numbers as a table of floats
    # writes them, whole ones as 20.0.
    as_text = frame.astype({"value": str})
    pd.testing.assert_frame_equal(tomvelar.run(ticks=9, summary=True, schedule=as_text), expected)
    with pytest.raises(ValueError, match='row 0 of the DataFrame: "1,2" is not one number'):
        tomvelar.run(ticks=1, schedule=as_text.assign(value="1,2"))


def test_whole_numbers_written_as_decimals_are_whole_everywhere(tmp_path):
    # 20.0 is 20 markets on the command line, in a run file (as pandas writes
    # a table of floats), in a DataFrame and in World; 20.5 is refused alike.
    whole = pd.DataFrame({"tick": [0, 0, 3], "parameter": ["markets", "width", "prod_cost"],
                          "value": [20, 100, 50]})
    floats = whole.astype({"tick": float, "value": float})
    whole_path, floats_path = tmp_path / "whole.csv", tmp_path / "floats.csv"
    whole.to_csv(whole_path, index=False)
    floats.to_csv(floats_path, index=False)
    assert "0.0,markets,20.0" in floats_path.read_text()
    expected = csv_columns(run_batch("--schedule", str(whole_path), "--ticks", "6", "--summary"))
    for table in (csv_columns(run_batch("--schedule", str(floats_path), "--ticks", "6.0",
                                        "--summary")),
                  tomvelar.run(ticks=6, summary=True, schedule=floats_path),
                  tomvelar.run(ticks=6, summary=True, schedule=floats),
                  tomvelar.run(ticks=6, summary=True, schedule=floats.astype(str))):
        assert_same_columns(table, expected)
    assert_same_columns(csv_columns(run_batch("--markets", "20.0", "--width", "100.", "--ticks", "2",
                                              "--summary")),
                        csv_columns(run_batch("--markets", "20", "--width", "100", "--ticks", "2",
                                              "--summary")))
    world = tomvelar.World(markets=20.0, width=np.float64(100.0))
    assert (world.market_count, world.width) == (20, 100)
    refused = 'number of markets: "20.5" is not a whole number'
    with pytest.raises(ValueError, match=refused):
        tomvelar.World(markets=20.5)
    with pytest.raises(ValueError, match=refused):
        tomvelar.run(ticks=1, schedule=floats.assign(value=[20.5, 100.0, 50.0]))
    assert refused in batch_message("--markets", "20.5")


def test_progress_reports_the_work_up_to_its_end_and_can_stop_it(capsys):
    seen = []
    tomvelar.run(ticks=30, markets=[5, 6], runs=3, progress=lambda done, total: seen.append(
        (done, total)))
    assert seen[-1] == (6 * 31, 6 * 31)  # six setups and their ticks
    assert all(a[0] <= b[0] for a, b in zip(seen, seen[1:]))

    def stop(done, total):
        raise RuntimeError("enough")

    with pytest.raises(RuntimeError, match="enough"):
        tomvelar.run(ticks=10, progress=stop)
    tomvelar.run(ticks=5, progress=True)
    assert "100%" in capsys.readouterr().err


# Sweeps whose progress raises at different moments: setups that take longer
# than the time between two reports (so that reports come due while the runs
# are still stopping), and many short ticks; a callable that returns at once
# or takes longer than the time between reports.
RAISING_SWEEPS = {
    "long setups": dict(ticks=3, markets=65535, cell_size=4, width=4096, height=4096, runs=4),
    "short ticks": dict(ticks=100000, markets=200, runs=4),
}


@pytest.mark.parametrize("jobs", [1, 2, 4])
def test_what_progress_raises_comes_out_of_run_as_itself(jobs):
    for sweep, after, pause in (("long setups", 0, 0), ("long setups", 3, 0),
                                ("short ticks", 10, 0), ("short ticks", 2, 0.06)):
        calls = []

        def progress(done, total):
            calls.append(done)
            time.sleep(pause)
            if len(calls) > after:
                raise ValueError(f"after {after}")

        with pytest.raises(ValueError, match=f"^after {after}$"):
            tomvelar.run(**RAISING_SWEEPS[sweep], summary=True, jobs=jobs, progress=progress)
        assert len(calls) == after + 1, sweep


def test_signatures_name_every_keyword_with_its_default():
    import inspect
    world = inspect.signature(tomvelar.World)
    named = ["markets: int = 10", "cell_size: int = 6", "seed: int = 0", "width: int = 404",
             "height: int = 404", "scale: float = 1.0", "travel_rate: float = 0.05",
             "prod_cost: int = 100"]
    given = [str(p) for p in world.parameters.values()]
    assert [p for p in given if p in named] == named, given
    assert all(p.default is not inspect.Parameter.empty for p in world.parameters.values())
    run = inspect.signature(tomvelar.run).parameters
    assert list(run)[:2] == ["ticks", "summary"]
    assert set(run) >= set(world.parameters) | {"runs", "every", "jobs", "schedule", "progress"}
    assert run["every"].default == 1 and run["scale"].default == 1.0


# A sweep whose columns take about 150 MB: run() holds them once, not as text
# and columns and a frame besides. Measured in a process of its own.
MEMORY_CHILD = """
import resource, tomvelar
before = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss * 1024
table = tomvelar.run(ticks=1500, markets=100, runs=10, jobs=2)
peak = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss * 1024
print(peak - before, table.memory_usage(index=False).sum())
"""


def test_the_peak_memory_of_a_large_sweep_stays_near_its_tables_size():
    import pandas  # noqa: F401  (imported before the baseline in the child too)
    done = subprocess.run([sys.executable, "-c", "import pandas\n" + MEMORY_CHILD],
                          capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    grown, table = map(int, done.stdout.split())
    assert table > 100 * 2**20
    assert grown <= 1.5 * table, (grown, table)


@pytest.mark.parametrize("scale", ["1", "1.1", "1,1.2"])
def test_csv_columns_read_back_with_the_same_types_and_values(tmp_path, scale):
    # Whole values of real columns are written 100.0: pandas reads reals as
    # reals whatever the values, and round_trip gives the doubles exactly.
    out = tmp_path / "sweep.csv"
    run_batch("--scale", scale, "--prod-cost", "100", "--ticks", "4", "--summary", "--runs", "2",
              "--out", str(out))
    read = pd.read_csv(out, float_precision="round_trip")
    table = tomvelar.run(scale=[float(v) for v in scale.split(",")], prod_cost=100, ticks=4,
                         summary=True, runs=2)
    pd.testing.assert_frame_equal(read, table, check_exact=True)


SETTLING = {
    "a small sweep": dict(ticks=300, markets=12, cell_size=8, scale="1:1.3:0.1",
                          travel_rate=[0.02, 0.06], runs=2),
    "swings and rests": dict(ticks=400, markets=20, cell_size=6, seed=2, scale=[0.98, 1.3]),
    "too few ticks to settle": dict(ticks=3, markets=20, cell_size=6, seed=2, scale=0.98),
    "no cells": dict(ticks=50, cell_size=808, markets=[3, 4]),
    "a change after it settled": dict(ticks=400, schedule=str(RUNS / "travel-dearer-halfway.csv")),
}


@pytest.mark.parametrize("settings", SETTLING.values(), ids=SETTLING.keys())
def test_outcomes_and_rows_until_settled_are_the_batch_runners(settings):
    args = batch_args(**settings)
    expected = csv_columns(run_batch(*args, "--until-settled", "--outcomes", "-"))
    table = tomvelar.outcomes(**settings)
    assert_same_columns(table, expected)
    assert table["settled_at"].dtype == np.float64 and table["ticks"].dtype == np.int64
    rows = tomvelar.run(summary=True, until_settled=True, **settings)
    assert_same_columns(rows, csv_columns(run_batch("--summary", "--until-settled", *args)))
    # Each run's rows end at the tick it stopped at, its settling's.
    last = rows.groupby("run")["tick"].max() if "run" in rows else pd.Series([rows["tick"].max()])
    assert list(last + 1) == list(table["ticks"])


def test_outcomes_take_runs_keywords_and_refuse_the_rows_ones():
    with pytest.raises(ValueError, match="every is for the rows by tick"):
        tomvelar.outcomes(every=2)
    with pytest.raises(TypeError, match="unexpected keyword argument 'until_settled'"):
        tomvelar.outcomes(until_settled=True)
    with pytest.raises(TypeError, match="until_settled: expected True or False, not int"):
        tomvelar.run(until_settled=1)
    seen = []
    tomvelar.outcomes(ticks=50, markets=[5, 6], progress=lambda done, total: seen.append((done, total)))
    assert seen[-1] == (2 * 51, 2 * 51)  # settled runs count the ticks they did not need
    seen.clear()
    tomvelar.run(ticks=50, markets=[5, 6], until_settled=True,
                 progress=lambda done, total: seen.append((done, total)))
    assert seen[-1] == (4 * 51, 4 * 51)  # once to know where they settle, once for the rows


def test_a_table_tells_where_it_came_from_and_its_command_writes_its_rows():
    schedule = pd.DataFrame({"tick": [0, 2], "parameter": ["markets", "scale"],
                             "value": [7, 1.1]})
    path = {**os.environ, "PATH": f"{os.path.dirname(BATCH)}:{os.environ['PATH']}"}
    for table in (tomvelar.run(ticks=3, markets=[5, 6], scale="0.98:1:0.02", summary=True, jobs=2),
                  tomvelar.run(ticks=4, schedule=schedule),
                  tomvelar.outcomes(ticks=50, cell_size=[8, 9], prod_cost=80)):
        assert table.attrs["tomvelar_version"] == tomvelar.__version__
        written = subprocess.run(["bash", "-c", table.attrs["command"]], capture_output=True,
                                 text=True, env=path)
        assert written.returncode == 0, written.stderr
        assert_same_columns(table, csv_columns(written.stdout))
    assert table.attrs["keywords"] == {"cell_size": "8,9", "prod_cost": "80", "runs": "1",
                                       "ticks": "50"}
