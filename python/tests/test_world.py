import math
import pickle
import pathlib
import re
import subprocess
import sys
import threading

import numpy as np
import pandas
import pytest
from PIL import Image

import tomvelar
from conftest import (assert_same_columns, batch_args, batch_message, batch_text, csv_columns,
                      keyword_message, python_message, run_batch, same)


TINY_WORLD = pathlib.Path(__file__).resolve().parents[2] / "tests" / "data" / "tiny_world"


def test_tiny_world_tick_by_tick_as_derived_from_the_rules():
    # Worked out by hand in tests/data/tiny_world, which the C++ tests hold too.
    run = pandas.read_csv(TINY_WORLD / "run.csv")
    settings = {row.parameter: (float(row.value) if row.parameter in ("scale", "travel_rate")
                                else int(row.value)) for row in run.itertuples()}
    expected = pandas.read_csv(TINY_WORLD / "markets.csv", float_precision="round_trip")
    grids = pandas.read_csv(TINY_WORLD / "cells.csv")
    world = tomvelar.World(**settings)
    for tick in range(4):
        world.step()
        assert world.tick == tick + 1
        grid = grids[grids.tick == tick]
        assert world.cells[grid.row, grid.col].tolist() == grid.market.tolist()
        markets = world.markets
        rows = expected[expected.tick == tick]
        assert markets[["x", "y", "cells"]].values.tolist() == rows[["x", "y", "cells"]].values.tolist()
        assert markets["price"].tolist() == pytest.approx(rows["price"].tolist(), rel=1e-14)
    assert world.summary() == pytest.approx(
        dict(active_markets=1, largest_share=1, hhi=1, mean_price=100 * 10**-0.3), rel=1e-14)


# Settings, then parts: the parameters changed before a part and its ticks.
SCHEDULES = {
    "in parts": ({}, [({}, 3), ({}, 1), ({}, 16)]),
    "a small area in parts": (dict(markets=25, cell_size=4, width=150, height=100, scale=1.2,
                                   seed=3), [({}, 5), ({}, 7)]),
    "changes before the first tick": (dict(markets=15),
                                      [(dict(scale=1.25, travel_rate=0.2, prod_cost=60), 6),
                                       ({}, 4)]),
    "changes along the way": (dict(markets=12, scale=1.1),
                              [({}, 4), (dict(scale=0.98), 3),
                               (dict(prod_cost=150, travel_rate=0.5), 3)]),
    "no cells": (dict(cell_size=808), [({}, 2)]),
}


def markets_at(rows, tick):
    """The market columns of the batch runner's rows of one tick."""
    at = [i for i, t in enumerate(rows["tick"]) if t == tick]
    return {name: [rows[name][i] for i in at] for name in ("x", "y", "cells", "price")}


def run_file(settings, parts):
    """The run file of a world set up with `settings` and stepped in `parts`,
    and the ticks it runs: the changes before the first part at tick 0, those
    before a later part at the tick that part starts with."""
    (first_changes, tick), *later = parts
    rows = ["tick,parameter,value"]
    rows += [f"0,{k},{batch_text(v)}" for k, v in {**settings, **first_changes}.items()]
    for changes, ticks in later:
        rows += [f"{tick},{k},{batch_text(v)}" for k, v in changes.items()]
        tick += ticks
    return "\n".join(rows) + "\n", tick


@pytest.mark.parametrize("settings,parts", SCHEDULES.values(), ids=SCHEDULES.keys())
def test_a_world_stepped_in_parts_follows_the_batch_runner(settings, parts, tmp_path):
    # The batch runner makes the same changes at the same ticks from a run file.
    text, ticks = run_file(settings, parts)
    (tmp_path / "run.csv").write_text(text)
    schedule = ["--schedule=run.csv", f"--ticks={ticks}"]
    rows = csv_columns(run_batch(*schedule, "--cells=cells.csv", "--frame=frame.png",
                                 cwd=tmp_path))

    world = tomvelar.World(**settings)
    recorded = []
    for changes, ticks in parts:
        for name, value in changes.items():
            setattr(world, name, value)
        recorded.append(world.step(ticks, record=True))
        assert_same_columns(world.markets[["x", "y", "cells", "price"]],
                            markets_at(rows, world.tick - 1))

    grid = csv_columns((tmp_path / "cells.csv").read_text())
    cells = world.cells
    assert cells.size == len(grid["market"])
    assert cells[np.array(grid["row"], int), np.array(grid["col"], int)].tolist() == grid["market"]

    picture = np.asarray(Image.open(tmp_path / "frame.png").convert("RGB"))
    frame = world.frame()
    assert frame.dtype == np.uint8 and frame.shape == picture.shape
    assert np.array_equal(frame, picture)

    summary = csv_columns(run_batch(*schedule, "--summary", cwd=tmp_path))
    # step(record=True) gave every tick's summary row, as --summary writes them.
    assert_same_columns(pandas.concat(recorded, ignore_index=True), summary)
    last = {name: values[-1] for name, values in summary.items() if name != "tick"}
    assert list(world.summary()) == list(last)
    assert all(same(world.summary()[name], value) for name, value in last.items())


def test_parameters_read_back_as_the_run_uses_them():
    # Parameters pass through labels of 15 significant digits.
    world = tomvelar.World(scale=0.1 + 0.2)
    assert world.scale == 0.3
    world.travel_rate = 0.1 + 0.2
    world.prod_cost = np.int64(70)
    assert (world.scale, world.travel_rate, world.prod_cost) == (0.3, 0.3, 70)


BAD_SETTINGS = [
    dict(markets=0), dict(markets=-4), dict(markets=2.5), dict(cell_size=65536),
    dict(width=0), dict(height=9000), dict(cell_size=1, width=2000, height=2000),
    dict(seed=-1), dict(seed=2**32), dict(prod_cost=1.5), dict(prod_cost=2**31),
    dict(scale=math.nan), dict(travel_rate=math.inf),
    # The largest double, which a parameter's 15 digits cannot keep, and wholes past any range.
    dict(scale=sys.float_info.max), dict(travel_rate=-sys.float_info.max),
    dict(prod_cost=sys.float_info.max), dict(seed=1e300), dict(markets=1e20),
]


@pytest.mark.parametrize("settings", BAD_SETTINGS, ids=str)
@pytest.mark.parametrize("make", [tomvelar.World, tomvelar.run], ids=["World", "run"])
def test_bad_settings_raise_the_batch_runners_message(make, settings):
    with pytest.raises(ValueError) as error:
        make(**settings)
    assert str(error.value) == python_message(**settings)


@pytest.mark.parametrize("name,value", [("prod_cost", 1.5), ("prod_cost", -2**31 - 1),
                                        ("scale", math.nan), ("travel_rate", -math.inf),
                                        ("scale", sys.float_info.max)])
def test_a_bad_parameter_keeps_the_one_before(name, value):
    world = tomvelar.World(markets=8, scale=1.2)
    world.step(2)
    before = getattr(world, name)
    with pytest.raises(ValueError) as error:
        setattr(world, name, value)
    assert str(error.value) == python_message(**{name: value})
    assert getattr(world, name) == before
    world.step(2)
    rows = csv_columns(run_batch(*batch_args(ticks=4, markets=8, scale=1.2)))
    assert_same_columns(world.markets[["x", "y", "cells", "price"]], markets_at(rows, 3))


def test_a_count_taken_modulo_65536_warns_with_the_batch_runners_note():
    note = keyword_message(batch_message("--markets=70000", "--ticks=0", status=0))
    with pytest.warns(UserWarning) as caught:
        world = tomvelar.World(markets=70000)
    assert [str(w.message) for w in caught] == [note]
    assert len(world.markets["x"]) == 4464


def test_calls_that_cannot_work_raise():
    for value in ("10", True, None):
        with pytest.raises(TypeError, match="markets: expected a number, not "):
            tomvelar.World(markets=value)
    world = tomvelar.World()
    with pytest.raises(ValueError, match="n must be 0 or more"):
        world.step(-1)
    with pytest.raises(ValueError, match="n must be at most 2147483647"):
        world.step(2**32)
    world.step(0)
    assert world.tick == 0


def test_worlds_from_files_and_pickles_get_the_checks_of_world(tmp_path):
    (tmp_path / "big.csv").write_text("tick,parameter,value\n0,cell_size,1\n0,width,8192\n"
                                      "0,height,8192\n")
    # Blamed on the file and the line that made the area too large, as run(schedule=) blames it.
    for make in [tomvelar.World.from_run, lambda path: tomvelar.run(schedule=path, ticks=1)]:
        with pytest.raises(ValueError) as error:
            make(tmp_path / "big.csv")
        assert str(error.value) == (
            f'schedule: "{tmp_path / "big.csv"}", line 4: height 8192: a cell size of 1 on '
            "8192 x 8192 pixels gives 67108864 cells, more than 1048576 per run")
    run_file, tick, now = tomvelar.World(markets=5).__getstate__()
    for name, value in [("travel_rate", -1.0), ("prod_cost", math.nan), ("scale", math.inf)]:
        with pytest.raises(ValueError, match=name):
            tomvelar.World._from_state((run_file, tick, {**now, name: value}))


def test_threads_share_a_world_a_whole_tick_at_a_time():
    world = tomvelar.World(markets=40, cell_size=3, scale=1.05)
    steppers = [threading.Thread(target=lambda: [world.step(15) for _ in range(4)])
                for _ in range(2)]
    for thread in steppers:
        thread.start()
    while any(thread.is_alive() for thread in steppers):
        world.cells, world.markets, world.summary(), world.frame()
    for thread in steppers:
        thread.join()
    alone = tomvelar.World(markets=40, cell_size=3, scale=1.05)
    alone.step(120)
    assert world.tick == alone.tick == 120
    assert np.array_equal(world.cells, alone.cells)
    assert world.markets.equals(alone.markets)
    assert np.array_equal(world.frame(), alone.frame())


# In an interpreter of their own, so that the threads' calls are the first
# that make arrays.
FIRST_CALLS_IN_THREADS = """
import threading
import tomvelar
world = tomvelar.World(markets=40, cell_size=3)
calls = [lambda: tomvelar.run(ticks=3, markets=[4, 6], summary=True), lambda: world.step(5),
         lambda: (world.cells, world.frame(), world.markets, world.summary(), world.tick)]
threads = [threading.Thread(target=call) for call in calls * 2]
for thread in threads:
    thread.start()
for thread in threads:
    thread.join()
print(world.tick)
"""


def test_threads_whose_first_calls_come_together_do_not_wait_for_each_other():
    done = subprocess.run([sys.executable, "-c", FIRST_CALLS_IN_THREADS], capture_output=True,
                          text=True, timeout=60)
    assert (done.returncode, done.stdout) == (0, "10\n"), done.stderr


def test_every_setting_of_a_run_is_a_keyword_of_both_calls():
    # The module's keywords are the run files' names of the settings.
    names = ["markets", "cell_size", "seed", "width", "height", "scale", "travel_rate",
             "prod_cost"]
    for name in names:
        with pytest.raises((ValueError, TypeError)) as error:
            tomvelar.World(**{name: "x"})
        assert "unexpected keyword" not in str(error.value), name
        rows = tomvelar.run(ticks=1, summary=True, **{name: [3 if name != "scale" else 1.1]})
        assert name in rows.columns or name in ("width", "height"), name


def test_a_world_tells_its_setup_parameters_and_tick():
    world = tomvelar.World(markets=20, cell_size=4, seed=3, width=200, height=150, scale=1.2)
    world.step(3)
    world.travel_rate = 0.1
    assert (world.market_count, world.cell_size, world.seed, world.width, world.height) == (
        20, 4, 3, 200, 150)
    shown = re.fullmatch(r"World\((.*)\) at tick 3", repr(world))
    assert shown, repr(world)
    assert {"markets=20", "cell_size=4", "seed=3", "width=200", "height=150", "scale=1.2",
            "travel_rate=0.1", "prod_cost=100"} <= set(shown.group(1).split(", "))


def test_a_notebook_shows_a_world_as_the_batch_runners_frame(tmp_path):
    world = tomvelar.World(markets=12, cell_size=5, seed=4, scale=1.1)
    world.step(7)
    run_batch("--markets=12", "--cell-size=5", "--seed=4", "--scale=1.1", "--ticks=7",
              "--out=/dev/null", f"--frame={tmp_path / 'frame.png'}")
    assert world._repr_png_() == (tmp_path / "frame.png").read_bytes()


@pytest.mark.parametrize("how", ["copy", "copy.copy", "copy.deepcopy", "pickle", "pickle 0",
                                 "run file"])
def test_a_copied_world_ticks_on_exactly_as_the_original(how, tmp_path):
    import copy
    import pickle
    (tmp_path / "run.csv").write_text("tick,parameter,value\n0,markets,12\n0,scale,1.1\n"
                                      "9,travel_rate,0.2\n")
    world = tomvelar.World.from_run(str(tmp_path / "run.csv"))  # a change still to come
    world.step(4)
    world.prod_cost = 80  # for the next tick
    if how == "run file":
        # The file keeps the change for the next tick and the one to come.
        world.save_run(str(tmp_path / "saved.csv"))
        other = tomvelar.World.from_run(str(tmp_path / "saved.csv"))
        other.step(world.tick)
    else:
        other = {"copy": lambda w: w.copy(), "copy.copy": copy.copy,
                 "copy.deepcopy": copy.deepcopy,
                 "pickle": lambda w: pickle.loads(pickle.dumps(w)),
                 "pickle 0": lambda w: pickle.loads(pickle.dumps(w, 0))}[how](world)
        assert repr(other) == repr(world)
    world.step(15)
    other.step(15)
    assert repr(other) == repr(world)
    assert other.travel_rate == 0.2
    assert np.array_equal(other.cells, world.cells)
    assert_same_columns(other.markets, world.markets)


def test_a_saved_run_lets_the_changes_to_come_win_at_the_next_tick(tmp_path):
    (tmp_path / "run.csv").write_text("tick,parameter,value\n0,markets,12\n3,scale,1.2\n"
                                      "5,scale,1.3\n5,travel_rate,0.1\n9,prod_cost,70\n")
    world = tomvelar.World.from_run(tmp_path / "run.csv")
    world.step(5)
    world.scale, world.prod_cost = 1.25, 80  # for tick 5, where the file sets the scale
    world.save_run(tmp_path / "saved.csv")
    changes = (tmp_path / "saved.csv").read_text().splitlines()[9:]  # after the setup's 8
    assert changes == ["3,scale,1.2", "5,prod_cost,80", "5,scale,1.3", "5,travel_rate,0.1",
                       "9,prod_cost,70"]


def run_file_of_changes(path, count, markets=5):
    """A run file of the setup and `count` changes, every parameter at every
    tick in turn; its lines of changes."""
    names = ("scale", "travel_rate", "prod_cost")
    values = (("1.1", "0.1", "90"), ("1.2", "0.2", "80"))
    with open(path, "w") as file:
        file.write(f"tick,parameter,value\n0,markets,{markets}\n0,cell_size,50\n")
        for start in range(0, count, 10**6):
            file.write("".join(f"{i // 3 + 1},{names[i % 3]},{values[i // 3 % 2][i % 3]}\n"
                               for i in range(start, min(count, start + 10**6))))


def test_a_saved_run_holds_a_million_changes_to_come(tmp_path):
    run_file_of_changes(tmp_path / "run.csv", 10**6)
    world = tomvelar.World.from_run(tmp_path / "run.csv")
    world.step(2)
    world.scale = 1.05  # the file's change at tick 2 wins
    world.save_run(tmp_path / "saved.csv")
    given = (tmp_path / "run.csv").read_text().splitlines()[3:]
    assert (tmp_path / "saved.csv").read_text().splitlines()[9:] == given


@pytest.mark.slow
def test_a_world_of_the_largest_run_file_pickles_and_saves_to_be_read_back(tmp_path):
    # As many changes as a run file may hold, beside its settings at tick 0:
    # the world's run has all 8 of them.
    largest = tmp_path / "largest.csv"
    run_file_of_changes(largest, 10**7, markets=3)
    world = tomvelar.World.from_run(largest)
    world.step(3)
    other = pickle.loads(pickle.dumps(world))
    assert repr(other) == repr(world)
    del other
    world.save_run(tmp_path / "saved.csv")
    saved = tomvelar.World.from_run(tmp_path / "saved.csv")
    saved.step(3)
    assert repr(saved) == repr(world)
    del saved, world
    with open(largest, "a") as file:
        file.write("3333335,scale,1\n")
    with pytest.raises(ValueError, match="line 10000004: more than 10000000 changes after tick 0"):
        tomvelar.World.from_run(largest)


def test_bytes_of_a_run_file_that_are_not_utf8_show_escaped_in_the_message(tmp_path):
    path = tmp_path / "latin-1.csv"
    path.write_bytes(b"tick,parameter,value\n0,markets,5\n0,scale,1.\xe9\n")
    message = batch_message(f"--schedule={path}")
    assert re.search(r"line 3: scale: .*\\x[eE]9", message), message
    with pytest.raises(ValueError) as error:
        tomvelar.World.from_run(path)
    assert str(error.value) == message.removeprefix("--schedule: ")
    with pytest.raises(ValueError) as error:
        tomvelar.run(ticks=1, schedule=path)
    assert str(error.value) == keyword_message(message)


class Crafted:
    """Pickles as a world whose state is `state`."""

    def __init__(self, state):
        self.state = state

    def __reduce__(self):
        make = tomvelar.World(markets=5).__reduce_ex__(2)[0]
        return make, (self.state,)


# A world's state (run file, tick, parameters) changed into what no world pickles.
CRAFTED_STATES = {
    "no tuple": (lambda run, tick, now: [run, tick, now], TypeError, "a tuple is expected"),
    "two fields": (lambda run, tick, now: (run, tick), ValueError, "3 fields are expected"),
    "numbers": (lambda run, tick, now: (1, 2, 3), TypeError, "the run is text, not int"),
    "bytes": (lambda run, tick, now: (run.encode(), tick, now), TypeError, "text, not bytes"),
    "not UTF-8": (lambda run, tick, now: ("\ud800", tick, now), ValueError, "not UTF-8"),
    "tick as text": (lambda run, tick, now: (run, "3", now), TypeError, "tick is an int, not str"),
    "tick as bool": (lambda run, tick, now: (run, True, now), TypeError, "int, not bool"),
    "tick too large": (lambda run, tick, now: (run, 2**32, now), ValueError, "from 0 to 4294967295"),
    "negative tick": (lambda run, tick, now: (run, -1, now), ValueError, "from 0 to 4294967295"),
    "parameters as list": (lambda run, tick, now: (run, tick, list(now)), TypeError,
                           "parameters are a dict, not list"),
    "a parameter missing": (lambda run, tick, now: (run, tick, {"scale": 1.0}), ValueError,
                            "no travel_rate"),
    "a parameter as text": (lambda run, tick, now: (run, tick, {**now, "scale": "1"}), TypeError,
                            "scale is a number, not str"),
}


@pytest.mark.parametrize("craft,error,words", CRAFTED_STATES.values(), ids=CRAFTED_STATES.keys())
def test_crafted_pickles_are_refused_as_no_pickled_world(craft, error, words):
    state = craft(*tomvelar.World(markets=5).__getstate__())
    message = re.escape("World: not a pickled world (") + ".*" + re.escape(words)
    with pytest.raises(error, match=message):
        tomvelar.World._from_state(state)
    with pytest.raises(error, match=message):
        pickle.loads(pickle.dumps(Crafted(state)))
