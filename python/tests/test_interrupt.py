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


@pytest.mark.parametrize("call", CALLS.values(), ids=CALLS.keys())
def test_ctrl_c_stops_a_long_call(call):
    child = subprocess.Popen([sys.executable, "-c", CHILD.format(call=call)],
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                             env=os.environ)
    try:
        assert child.stdout.readline() == "started\n"
        time.sleep(0.5)
        child.send_signal(signal.SIGINT)
        out, err = child.communicate(timeout=30)
    finally:
        child.kill()
    assert child.returncode == 0, err
    words = out.split()
    assert words[0] == "interrupted" and int(words[1]) > 0 and words[3] == "whole", out
