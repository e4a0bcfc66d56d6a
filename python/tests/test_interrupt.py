import os
import signal
import subprocess
import sys
import time

import pytest

# Each call runs far longer than the test; Ctrl-C must end it with
# KeyboardInterrupt and, for a world, leave the state after whole ticks.
CHILD = """
import numpy as np
import tomvelar
world = tomvelar.World(markets=300, cell_size=2, scale=0.98)
try:
    print("started", flush=True)
    {call}
except KeyboardInterrupt:
    ticks = world.tick
    alone = tomvelar.World(markets=300, cell_size=2, scale=0.98)
    alone.step(ticks)
    world.step(1)
    alone.step(1)
    same = np.array_equal(world.cells, alone.cells) and world.markets.equals(alone.markets)
    print("interrupted", ticks, "ticks", "whole" if same else "broken", flush=True)
"""

CALLS = {
    "World.step": "world.step(10**9)",
    "run": "world.step(1); tomvelar.run(ticks=10**7, markets=300, cell_size=2, summary=True)",
}


def interrupted_child(script, *args, close_stdin=False):
    """Runs `script` in a Python of its own, sends it Ctrl-C once it prints
    "started" (closing its standard input at that moment with `close_stdin`),
    and gives its exit status, output and errors."""
    child = subprocess.Popen([sys.executable, "-c", script, *args], stdin=subprocess.PIPE,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                             env=os.environ)
    try:
        assert child.stdout.readline() == "started\n"
        time.sleep(0.5)
        child.send_signal(signal.SIGINT)
        if close_stdin:
            child.stdin.close()
        child.wait(timeout=30)
        return child.returncode, child.stdout.read(), child.stderr.read()
    finally:
        child.kill()


@pytest.mark.parametrize("call", CALLS.values(), ids=CALLS.keys())
def test_ctrl_c_stops_a_long_call(call):
    returncode, out, err = interrupted_child(CHILD.format(call=call))
    assert returncode == 0, err
    words = out.split()
    assert words[0] == "interrupted" and int(words[1]) > 0 and words[3] == "whole", out


# The interpreter ends while daemon threads are inside the module: each thread
# is ended by the interpreter (or finishes), never the whole program aborted.
EXIT_CHILD = """
import threading, time
import tomvelar
world = tomvelar.World(markets=4000, cell_size=2)
def step():
    while True:
        world.step(1)
def sweep():
    tomvelar.run(ticks=10**6, markets=300, cell_size=2, summary=True)
def look():
    while True:
        world.cells
for work in (step, step, sweep, look):
    threading.Thread(target=work, daemon=True).start()
time.sleep({wait})
print("done", flush=True)
"""


@pytest.mark.parametrize("wait", [0.05, 0.3])
def test_the_interpreter_exits_while_daemon_threads_step(wait):
    done = subprocess.run([sys.executable, "-c", EXIT_CHILD.format(wait=wait)],
                          capture_output=True, text=True, timeout=60, env=os.environ)
    assert done.returncode == 0, done.stderr
    assert done.stdout == "done\n"


def test_ctrl_c_at_any_moment_of_a_threaded_run():
    child_code = ("import tomvelar\n"
                  "print('started', flush=True)\n"
                  "try:\n"
                  "    tomvelar.run(ticks=200, markets=[10, 40], scale='0.98:1.3:0.02', runs=4,"
                  " summary=True)\n"
                  "except KeyboardInterrupt:\n"
                  "    pass\n")
    # From the start to the end of the run: every outcome is a clean one.
    for delay in (0.0, 0.01, 0.15, 0.4, 0.8, 1.2, 1.8):
        child = subprocess.Popen([sys.executable, "-c", child_code], stdout=subprocess.PIPE,
                                 stderr=subprocess.PIPE, text=True, env=os.environ)
        assert child.stdout.readline() == "started\n"
        time.sleep(delay)
        child.send_signal(signal.SIGINT)
        _, err = child.communicate(timeout=60)
        # 0: caught or finished; -SIGINT: the signal came as the interpreter exited.
        assert child.returncode in (0, -signal.SIGINT), err
        assert "Abort" not in err and "terminate called" not in err, err


# A read from a pipe that no one writes to waits; Ctrl-C ends it.
FIFO_CHILD = """
import sys
import tomvelar
try:
    print("started", flush=True)
    {call}
except KeyboardInterrupt:
    print("interrupted", flush=True)
"""

# A writer that comes later is read from, while other threads run.
FIFO_WRITER_CHILD = """
import sys, threading, time
import tomvelar
def write():
    time.sleep(0.3)
    with open(sys.argv[1], "w") as fifo:
        fifo.write("tick,parameter,value\\n0,markets,7\\n2,scale,1.2\\n")
writer = threading.Thread(target=write)
writer.start()
print({call})
writer.join()
"""

READERS = {
    "World.from_run": "tomvelar.World.from_run(sys.argv[1])",
    "run": "tomvelar.run(ticks=3, schedule=sys.argv[1], summary=True)",
}


@pytest.mark.parametrize("call", READERS.values(), ids=READERS.keys())
def test_a_pipe_is_read_when_its_writer_comes_and_ctrl_c_stops_the_wait(call, tmp_path):
    fifo = tmp_path / "fifo"
    os.mkfifo(fifo)
    returncode, out, err = interrupted_child(FIFO_CHILD.format(call=call), str(fifo))
    assert (returncode, out) == (0, "interrupted\n"), err

    (tmp_path / "run.csv").write_text("tick,parameter,value\n0,markets,7\n2,scale,1.2\n")
    done = subprocess.run([sys.executable, "-c", FIFO_WRITER_CHILD.format(call=call), str(fifo)],
                          capture_output=True, text=True, timeout=60, env=os.environ)
    alone = subprocess.run(
        [sys.executable, "-c", f"import sys, tomvelar; print({call})", str(tmp_path / "run.csv")],
        capture_output=True, text=True, timeout=60, env=os.environ)
    assert done.returncode == 0, done.stderr
    assert done.stdout == alone.stdout


# Saving to a pipe that no one reads waits for a reader; Ctrl-C ends the wait.
SAVE_CHILD = """
import sys, threading
import tomvelar
world = tomvelar.World(markets=7, scale=1.2)
world.step(3)
if len(sys.argv) > 2:
    got = []
    reader = threading.Thread(target=lambda: got.append(open(sys.argv[1]).read()))
    reader.start()
    world.save_run(sys.argv[1])
    reader.join()
    world.save_run(sys.argv[2])
    assert got[0] == open(sys.argv[2]).read(), got
    print("same", flush=True)
else:
    try:
        print("started", flush=True)
        world.save_run(sys.argv[1])
    except KeyboardInterrupt:
        print("interrupted", flush=True)
"""


def test_save_run_to_a_pipe_waits_for_its_reader_and_ctrl_c_stops_the_wait(tmp_path):
    fifo = tmp_path / "fifo"
    os.mkfifo(fifo)
    returncode, out, err = interrupted_child(SAVE_CHILD, str(fifo))
    assert (returncode, out) == (0, "interrupted\n"), err
    done = subprocess.run([sys.executable, "-c", SAVE_CHILD, str(fifo), str(tmp_path / "run.csv")],
                          capture_output=True, text=True, timeout=60, env=os.environ)
    assert (done.returncode, done.stdout) == (0, "same\n"), done.stderr


def test_ctrl_c_as_the_pipe_closes_is_not_lost_behind_an_empty_file():
    returncode, out, err = interrupted_child(
        FIFO_CHILD.format(call="tomvelar.World.from_run('/dev/stdin')"), close_stdin=True)
    assert (returncode, out) == (0, "interrupted\n"), err
