"""Helpers shared by the module's tests: the batch runner of the same build,
and exact comparison of tables with its CSV."""

import csv
import io
import math
import os
import pathlib
import subprocess

import numpy as np

ROOT = pathlib.Path(__file__).resolve().parents[2]
BATCH = os.environ.get("TOMVELAR_BATCH", str(ROOT / "build" / "tomvelar-batch"))


def batch_text(value):
    """A keyword's value as tomvelar-batch takes it: a list as a comma list."""
    if isinstance(value, (list, tuple, np.ndarray)):
        return ",".join(batch_text(v) for v in np.asarray(value).tolist())
    return repr(value) if isinstance(value, float) else str(value)


def batch_args(**settings):
    """The command line that asks tomvelar-batch for what the keywords ask of
    the module."""
    args = ["--summary"] if settings.pop("summary", False) else []
    return args + [f"--{k.replace('_', '-')}={batch_text(v)}" for k, v in settings.items()]


def run_batch(*args, cwd=None):
    """tomvelar-batch's standard output; fails the test when it fails."""
    done = subprocess.run([BATCH, *args], capture_output=True, text=True, cwd=cwd)
    assert done.returncode == 0, done.stderr
    return done.stdout


def batch_message(*args, status=2):
    """The first message tomvelar-batch writes to standard error, exiting with
    `status` (2: bad arguments), bytes that are not UTF-8 escaped as Python
    escapes them (\\xNN)."""
    done = subprocess.run([BATCH, *args], capture_output=True, text=True,
                          errors="backslashreplace")
    assert done.returncode == status, done.stderr
    return done.stderr.splitlines()[0].removeprefix("tomvelar-batch: ")


def keyword_message(message):
    """The batch runner's message as the module words it: the setting named by
    its keyword (`travel_rate`), not by its option (`--travel-rate`)."""
    option, rest = message.split(":", 1)
    return option.removeprefix("--").replace("-", "_") + ":" + rest


def python_message(**settings):
    """The message the module raises for bad settings: a value that is no
    finite number is refused as such, any other as the batch runner refuses it."""
    for name, value in settings.items():
        if isinstance(value, float) and not math.isfinite(value):
            return f"{name}={value!r} is not a finite number"
    return keyword_message(batch_message(*batch_args(**settings)))


def csv_columns(text):
    """CSV as exact Python values by column: whole numbers as int, other
    numbers as float (which reads the shortest form back bit for bit),
    empty fields as NaN."""
    def value(field):
        if field == "":
            return math.nan
        try:
            return int(field)
        except ValueError:
            return float(field)

    rows = list(csv.reader(io.StringIO(text)))
    return {name: [value(row[c]) for row in rows[1:]] for c, name in enumerate(rows[0])}


def same(a, b):
    return a == b or (isinstance(a, float) and isinstance(b, float) and a != a and b != b)


def assert_same_columns(table, expected):
    """`table` (DataFrame or dict of arrays) holds exactly the columns of
    `expected` with equal values, NaN where it has NaN."""
    assert list(table.keys()) == list(expected.keys())
    for name, values in expected.items():
        got = np.asarray(table[name]).tolist()
        assert len(got) == len(values), name
        bad = [(i, g, v) for i, (g, v) in enumerate(zip(got, values)) if not same(g, v)]
        assert not bad, f"{name}: first differences (row, got, expected) {bad[:3]}"


def pytest_configure(config):
    config.addinivalue_line("markers", "slow: takes many seconds; CTest runs it on its own")
