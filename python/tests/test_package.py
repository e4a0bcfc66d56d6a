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
