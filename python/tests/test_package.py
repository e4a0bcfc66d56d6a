"""The module as users install it: pip install . from the checkout into
fresh virtual environments, built by the checkout's own backend with nothing
downloaded but what it declares; and its types."""

import os
import pathlib
import shutil
import subprocess
import sys
import venv


ROOT = pathlib.Path(__file__).resolve().parents[2]


def test_pip_installs_into_one_venv_after_another_deleted(tmp_path):
    # As a user does: a venv, pip install, the venv deleted, another venv.
    # pip's build folder is the backend's own, which the second build finds
    # configured for the first venv's interpreter. No index at all, as the
    # README has it offline: the system's NumPy builds the stub, and whatever
    # else the build needed from the network would fail it.
    for name in ("a", "b"):
        env_dir = tmp_path / name
        venv.create(env_dir, system_site_packages=True, with_pip=True)
        python = env_dir / "bin" / "python"
        install = subprocess.run([python, "-m", "pip", "install", "--no-index", "--no-build-isolation",
                                  "--quiet", str(ROOT)],
                                 capture_output=True, text=True, cwd=tmp_path)
        assert install.returncode == 0, install.stderr
        code = ("import importlib.metadata, tomvelar\n"
                "print(tomvelar.__file__)\n"
                "print(tomvelar.__version__, importlib.metadata.version('tomvelar'))\n"
                "print(importlib.metadata.metadata('tomvelar')['License'])\n"
                "print(tomvelar.run(ticks=3, markets=4, summary=True).shape)\n")
        done = subprocess.run([python, "-c", code], capture_output=True, text=True, cwd=tmp_path,
                              env={k: v for k, v in os.environ.items() if k != "PYTHONPATH"})
        assert done.returncode == 0, done.stderr
        where, versions, licence, shape = done.stdout.splitlines()
        assert where.startswith(str(env_dir))
        assert versions == f"{import_version()} {import_version()}"
        assert (licence, shape) == ("MIT", "(3, 5)")
        shutil.rmtree(env_dir)


def test_pip_asks_for_numpy_before_building_in_a_bare_venv(tmp_path):
    # A venv without the system's packages, and no index: pip's isolated
    # build must want NumPy, which the stub's writing imports, before it
    # builds anything; undeclared, the build would fail after compiling.
    env_dir = tmp_path / "bare"
    venv.create(env_dir, system_site_packages=False, with_pip=True)
    install = subprocess.run([env_dir / "bin" / "python", "-m", "pip", "install", "--no-index",
                              str(ROOT)], capture_output=True, text=True, cwd=tmp_path)
    assert install.returncode != 0
    assert "installing build dependencies" in install.stdout.lower() + install.stderr.lower(), \
        install.stdout + install.stderr
    assert "requirement numpy" in install.stderr.lower(), install.stderr


def import_version():
    import tomvelar
    return tomvelar.__version__


# Typed use of the package: three calls that must fail, the rest fine.
TYPED_USE = """
import numpy as np
import tomvelar
world = tomvelar.World(markets=np.int64(5), scale=np.float64(1.1), travel_rate=0.05)
world.scale = np.float32(1.2)
world.prod_cost = 50
ticks: int = world.tick
scale: float = world.scale
rows = world.step(3, record=True).tail()
last = world.step(record=True).tail(1)
world.step(2)
copy = world.copy()
table = tomvelar.run(ticks=3, markets=[3, 4], every=2, progress=True, jobs=None)
table.memory_usage()
tomvelar.run(scale=np.float64(1.0), seed=np.arange(3))
tomvelar.run(speed=2)
world.scale = "1.2"
world.step(2).tail()
"""


def test_the_stub_matches_the_module_and_types_its_use(tmp_path):
    import tomvelar
    # The package under test, wherever the tests run from; the commands as
    # docs/python.md gives them.
    env = dict(os.environ, PYTHONPATH=str(pathlib.Path(tomvelar.__file__).parents[1]))
    stubtest = subprocess.run([sys.executable, "-m", "mypy.stubtest", "tomvelar"],
                              capture_output=True, text=True, cwd=tmp_path, env=env)
    assert stubtest.returncode == 0, stubtest.stdout + stubtest.stderr
    use = tmp_path / "use.py"
    use.write_text(TYPED_USE)
    mypy = subprocess.run([sys.executable, "-m", "mypy", str(use)],
                          capture_output=True, text=True, cwd=tmp_path, env=env)
    errors = [line.split(": error: ")[1] for line in mypy.stdout.splitlines() if ": error:" in line]
    assert len(errors) == 3, mypy.stdout
    assert errors[0].startswith('Unexpected keyword argument "speed"'), mypy.stdout
    assert errors[1].startswith('Incompatible types in assignment (expression has type "str"'), \
        mypy.stdout
    assert errors[2].startswith('"None" has no attribute "tail"'), mypy.stdout
