"""Markets competing in space under economies of scale.

World sets up and steps one world; run() gives the rows of tomvelar-batch for
one run or a sweep as a pandas DataFrame (or a dict of NumPy arrays where
pandas is not installed), outcomes() where each run of a sweep ends up. They
compute exactly what the window and tomvelar-batch compute, to the bit.
"""

import inspect
import sys

from . import _tomvelar
from ._tomvelar import World, __version__

__all__ = ["World", "run", "outcomes", "__version__"]

# Objects name the package, not the extension inside it (reprs, pickles).
World.__module__ = __name__


def _world_from_state(state):
    """The world of a pickled state."""
    return World._from_state(state)


# Every protocol pickles a world by its state (protocols 0 and 1 would make an
# empty object first, which a world cannot be).
World.__reduce__ = lambda self: (_world_from_state, (self.__getstate__(),))

_Parameter = inspect.Parameter


def _setting_parameters(kind):
    """The settings, in the table's order, as parameters with their defaults."""
    return [_Parameter(name, kind, default=default, annotation=type_)
            for name, type_, default, _, _ in _tomvelar.SETTINGS]


World.__signature__ = inspect.Signature(_setting_parameters(_Parameter.POSITIONAL_OR_KEYWORD))


class _TextProgress:
    """A progress line on standard error, where tqdm is not installed."""

    def __init__(self):
        self.shown = -1

    def __call__(self, done, total):
        percent = 100 * done // total if total else 100
        if percent != self.shown:
            self.shown = percent
            sys.stderr.write(f"\rrun(): {percent}%")
            sys.stderr.flush()

    def close(self):
        if self.shown >= 0:
            sys.stderr.write("\n")


class _TqdmProgress:
    """A tqdm bar (a widget in a notebook that has ipywidgets) over the work."""

    def __init__(self):
        from tqdm.auto import tqdm
        try:
            self.bar = tqdm(total=1, unit=" ticks", desc="run()")
        except ImportError:  # a notebook without ipywidgets
            from tqdm import tqdm as plain
            self.bar = plain(total=1, unit=" ticks", desc="run()")

    def __call__(self, done, total):
        self.bar.total = total
        self.bar.update(done - self.bar.n)

    def close(self):
        self.bar.close()


def _progress_bar():
    try:
        return _TqdmProgress()
    except ImportError:
        return _TextProgress()


def _call(function, ticks, *positional, **keywords):
    """Calls the module's function with the progress keyword made a callable."""
    # None stands for what is not given.
    keywords = {key: value for key, value in keywords.items()
                if value is not None or key not in ("runs", "jobs", "schedule")}
    progress = keywords.pop("progress", None)
    shown = _progress_bar() if progress is True else None
    if shown is not None:
        progress = shown
    elif progress is False:
        progress = None
    try:
        return function(ticks, *positional, progress=progress, **keywords)
    finally:
        if shown is not None:
            shown.close()


def run(ticks=100, summary=False, **keywords):
    """The rows tomvelar-batch writes, as columns filled straight from the runs.

    Settings are World's keywords; a list, tuple, range, NumPy array or
    "start:stop:step" text sweeps a setting, and the runs cover every
    combination. runs=K repeats each point with the next K seeds (a sweep's
    rows then start with run and the settings). ticks is the number of ticks
    per run; summary=True gives one row per tick (tick, active_markets,
    largest_share, hhi, mean_price) instead of one per market and tick (tick,
    market, x, y, cells, price); every=K keeps the rows of ticks 0, K, 2K, ...
    and of the last. schedule is a run file's path or a DataFrame with its
    columns tick, parameter, value, whose changes every run makes.
    until_settled=True ends each run where it settled (see outcomes()), ticks
    being the most it may run; its last row is that tick's.

    jobs=J runs J runs at a time (default: one per processor this process may
    use). progress=True shows a progress bar (tqdm where installed); a callable
    is called now and then with the work done and the work in all (a run's
    setup and each of its ticks count one). Ctrl-C stops it at any time with
    KeyboardInterrupt.

    Returns a pandas DataFrame, or a dict of NumPy arrays where pandas is not
    installed; real columns are float64 and whole ones int64 whatever their
    values, missing values NaN.
    """
    return _call(_tomvelar.run, ticks, summary, **keywords)


def outcomes(ticks=1000, **keywords):
    """Where each run ends up: one row per run, as tomvelar-batch --until-settled
    --outcomes writes them.

    A world whose whole state (every cell's market, every market's customers,
    price and colour) is the one of an earlier tick repeats from there on, as
    long as its parameters stay: each run is ticked until that happens (at
    most ticks ticks), its state compared in full, never guessed. The
    keywords are run()'s: settings, lists and ranges for a sweep, runs,
    schedule (the watch begins anew at each change), jobs and progress.

    The columns: run and the swept settings; ticks (run), settled (1 or 0),
    settled_at (the first tick of the cycle) and period (1: at rest, 2: a
    swing between two pictures, ...), NaN for a run that did not settle; and
    active_markets, largest_share, hhi and mean_price, each as its least and
    most over one cycle (_min, _max; over the last tick for a run that did
    not settle). A swing is told by its range, not its mean, as the mean of
    two pictures is a value no tick has.
    """
    return _call(_tomvelar.outcomes, ticks, **keywords)


_RUN_KEYWORDS = (("runs", None), ("every", 1), ("jobs", None), ("schedule", None),
                 ("progress", None))
run.__signature__ = inspect.Signature(
    [_Parameter("ticks", _Parameter.POSITIONAL_OR_KEYWORD, default=100),
     _Parameter("summary", _Parameter.POSITIONAL_OR_KEYWORD, default=False)]
    + _setting_parameters(_Parameter.KEYWORD_ONLY)
    + [_Parameter(name, _Parameter.KEYWORD_ONLY, default=default)
       for name, default in _RUN_KEYWORDS + (("until_settled", False),)])
outcomes.__signature__ = inspect.Signature(
    [_Parameter("ticks", _Parameter.POSITIONAL_OR_KEYWORD, default=1000)]
    + _setting_parameters(_Parameter.KEYWORD_ONLY)
    + [_Parameter(name, _Parameter.KEYWORD_ONLY, default=default)
       for name, default in _RUN_KEYWORDS if name != "every"])
