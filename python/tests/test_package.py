"""The module as users install it: pip install . from the checkout into a
fresh virtual environment, built by the checkout's own backend with nothing
downloaded."""

import os
import pathlib
import subprocess
import sys
import venv

import pytest

ROOT = pathlib.Path(__file__).resolve().parents[2]
BUILD = os.environ.get("TOMVELAR_BUILD_DIR")


@pytest.mark.skipif(not BUILD, reason="TOMVELAR_BUILD_DIR names no build folder to install from")
def test_pip_install_into_a_fresh_venv_imports_and_runs(tmp_path):
    env_dir = tmp_path / "venv"
    venv.create(env_dir, system_site_packages=True, with_pip=True)
    python = env_dir / "bin" / "python"
    # No index at all: whatever the build needed from the network would fail it.
    install = subprocess.run(
        [python, "-m", "pip", "install", "--no-index", "--quiet",
         "--config-settings", f"build-dir={BUILD}", str(ROOT)],
        capture_output=True, text=True, cwd=tmp_path)
    assert install.returncode == 0, install.stderr
    code = ("import inspect, tomvelar\n"
            "print(tomvelar.__file__)\n"
            "print(tomvelar.__version__)\n"
            "print(tomvelar.run(ticks=3, markets=4, summary=True).shape)\n")
    done = subprocess.run([python, "-c", code], capture_output=True, text=True, cwd=tmp_path,
                          env={k: v for k, v in os.environ.items() if k != "PYTHONPATH"})
    assert done.returncode == 0, done.stderr
    where, version, shape = done.stdout.splitlines()
    assert where.startswith(str(env_dir))
    assert version == import_version()
    assert shape == "(3, 5)"


def import_version():
    import tomvelar
    return tomvelar.__version__


STUBS = ROOT / "python" / "stubs"
# Typed use of the package: one call that must fail, the rest fine.
TYPED_USE = """
import tomvelar
world = tomvelar.World(markets=5, scale=1.1)
world.scale = 1.2
ticks: int = world.tick
rows = world.step(3, record=True)
copy = world.copy()
table = tomvelar.run(ticks=3, markets=[3, 4], every=2, progress=True, jobs=None)
tomvelar.run(speed=2)
"""


def test_the_stub_matches_the_module_and_types_its_use(tmp_path):
    import tomvelar
    # The package under test, wherever the tests run from.
    env = dict(os.environ, PYTHONPATH=str(pathlib.Path(tomvelar.__file__).parents[1]))
    config = tmp_path / "mypy.ini"
    config.write_text("[mypy]\nignore_missing_imports = True\ncache_dir = /dev/null\n")
    stubtest = subprocess.run(
        [sys.executable, "-m", "mypy.stubtest", "tomvelar", "--mypy-config-file", str(config),
         "--allowlist", str(STUBS / "allowlist.txt")],
        capture_output=True, text=True, cwd=tmp_path, env=env)
    assert stubtest.returncode == 0, stubtest.stdout + stubtest.stderr
    use = tmp_path / "use.py"
    use.write_text(TYPED_USE)
    mypy = subprocess.run([sys.executable, "-m", "mypy", "--config-file", str(config), str(use)],
                          capture_output=True, text=True, cwd=tmp_path, env=env)
    errors = [line for line in mypy.stdout.splitlines() if ": error:" in line]
    assert len(errors) == 1 and 'Unexpected keyword argument "speed"' in errors[0], mypy.stdout
