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
    """Calls the module's function (or splits its sweep over a cluster) with
    the progress keyword made a callable."""
    # None stands for what is not given.
    keywords = {key: value for key, value in keywords.items()
                if value is not None or key not in ("runs", "jobs", "schedule")}
    progress = keywords.pop("progress", None)
    cluster = keywords.pop("cluster", None)
    shown = _progress_bar() if progress is True else None
    if shown is not None:
        progress = shown
    elif progress is False:
        progress = None
    try:
        if cluster is not None:
            return _on_cluster(function.__name__, cluster, progress, ticks, *positional,
                               **keywords)
        return function(ticks, *positional, progress=progress, **keywords)
    finally:
        if shown is not None:
            shown.close()


def _run_shard(args, run_file):
    """On a cluster's worker: one shard of a sweep, written as tomvelar-batch
    --shard writes it (its rows and its record), by the same code; the files'
    bytes by name."""
    import os
    import tempfile
    with tempfile.TemporaryDirectory(prefix="tomvelar-shard-") as folder:
        # The rows go to --out, an outcome table to --outcomes.
        out = os.path.join(folder, "part.csv")
        outcomes = [arg for arg in args if arg.startswith("--outcomes=")]
        args = ([arg for arg in args if arg not in outcomes]
                + [f"--outcomes={out}" if outcomes else f"--out={out}"])
        _tomvelar._run_shard(args, run_file)
        files = {}
        for name in os.listdir(folder):
            with open(os.path.join(folder, name), "rb") as part:
                files[name] = part.read()
        return files


def _on_cluster(function, client, progress, ticks, *positional, **keywords):
    """run() or outcomes() over a Dask cluster: the sweep checked here, split
    into a shard per thread the cluster has, each written on a worker as
    tomvelar-batch --shard writes it, and merged here with the checks of
    tomvelar-batch --merge."""
    import os
    import tempfile
    try:
        import pandas
    except ImportError:
        raise ImportError(f"{function}(cluster=...) reads the merged shards with pandas, "
                          "which is not installed") from None
    if not hasattr(client, "submit") or not hasattr(client, "nthreads"):
        raise TypeError("cluster: expected a dask.distributed Client, not "
                        f"{type(client).__name__}")
    plan = _tomvelar._shard_plan(function, ticks, *positional, **keywords)
    runs = plan["runs"]
    shards = max(1, min(runs, sum(client.nthreads().values())))
    # One thread a shard, as many shards as the cluster has threads.
    args = plan["args"] + ([] if plan["jobs_given"] else ["--jobs=1"])
    futures = [client.submit(_run_shard, args + ([f"--shard={i}/{shards}"] if shards > 1 else []),
                             plan["run_file"], pure=False) for i in range(shards)]
    try:
        if progress is not None:
            from distributed import as_completed
            done = 0
            progress(0, runs)
            for future in as_completed(futures):
                done += (runs - futures.index(future) + shards - 1) // shards
                progress(done, runs)
        parts = client.gather(futures)
    except BaseException:
        client.cancel(futures)
        raise
    with tempfile.TemporaryDirectory(prefix="tomvelar-merge-") as folder:
        paths = []
        for index, files in enumerate(parts):
            for name, data in files.items():
                with open(os.path.join(folder, f"{index}-{name}"), "wb") as part:
                    part.write(data)
            paths.append(os.path.join(folder, f"{index}-part.csv"))
        merged = paths[0]
        if shards > 1:
            merged = os.path.join(folder, "merged.csv")
            _tomvelar._merge_parts(paths, merged)
        dtypes = {name: "float64" if real else "int64" for name, real in plan["columns"]}
        frame = pandas.read_csv(merged, dtype=dtypes, float_precision="round_trip")
    frame.attrs.update(plan["attrs"])
    return frame


def run(ticks=100, summary=False, **keywords):
    """The rows tomvelar-batch writes, as columns filled straight from the runs.

    Settings are World's keywords; a list, tuple, range, NumPy array or
    "start:stop:step" text sweeps a setting, and the runs cover every
    combination. runs=K repeats each point with the next K seeds (a sweep's
    rows then start with run and the settings). ticks is the number of ticks
    per run; summary=True gives one row per tick (tick, @MEASURES@) instead
    of one per market and tick (tick, market, x, y, cells, price); every=K
    keeps the rows of ticks 0, K, 2K, ...
    and of the last. schedule is a run file's path or a DataFrame with its
    columns tick, parameter, value, whose changes every run makes.
    until_settled=True ends each run where it settled (see outcomes()), ticks
    being the most it may run; its last row is that tick's.

    jobs=J runs J runs at a time (default: one per processor this process may
    use). progress=True shows a progress bar (tqdm where installed); a callable
    is called now and then with the work done and the work in all (a run's
    setup and each of its ticks count one). Ctrl-C stops it at any time with
    KeyboardInterrupt.

    cluster=client (a dask.distributed Client) splits the sweep into a shard
    per thread of the cluster, each run on a worker as tomvelar-batch --shard
    runs it (jobs then counts per shard, 1 unless given), and merges them here
    with tomvelar-batch --merge's checks: the same table as on this machine.
    Its progress counts runs as their shards finish. Every worker needs
    tomvelar, of this version.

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
    schedule (the watch begins anew at each change), jobs, progress and
    cluster.

    The columns: run and the swept settings; ticks (run), settled (1 or 0),
    settled_at (the first tick of the cycle) and period (1: at rest, 2: a
    swing between two pictures, ...), NaN for a run that did not settle; and
    each measure (@MEASURES@) as its least, most and mean over one cycle (_min, _max, _mean; over the last tick for a
    run that did not settle); and survivors, the markets with customers at
    some tick of the cycle (a swing may keep more alive than any one tick
    shows).
    """
    return _call(_tomvelar.outcomes, ticks, **keywords)


# The measures' names, from the module's one table of them (no docstrings under -OO).
for _call_documented in (run, outcomes):
    if _call_documented.__doc__:
        _call_documented.__doc__ = _call_documented.__doc__.replace(
            "@MEASURES@", ", ".join(name for name, _, _ in _tomvelar.MEASURES))

_RUN_KEYWORDS = (("runs", None), ("every", 1), ("jobs", None), ("schedule", None),
                 ("progress", None), ("cluster", None))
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
