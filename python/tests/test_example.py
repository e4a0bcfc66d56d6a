import os
import pathlib
import shutil
import subprocess
import sys

import nbformat
from PIL import Image

import tomvelar

from conftest import ROOT


def test_scale_survivors_saves_its_plot(tmp_path):
    png = tmp_path / "survivors.png"
    done = subprocess.run([sys.executable, str(ROOT / "examples" / "scale_survivors.py"), str(png),
                           "--ticks", "20", "--seeds", "2"], capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    assert done.stdout == f"{png}: 17 scales\n"
    assert Image.open(png).size == (600, 400)


def test_the_notebook_runs_through(tmp_path):
    # Executed as a user's Jupyter executes it, with this build's package.
    nbconvert = shutil.which("jupyter-nbconvert")
    assert nbconvert, "jupyter-nbconvert (Debian's jupyter-nbconvert) is not installed"
    env = dict(os.environ, PYTHONPATH=str(pathlib.Path(tomvelar.__file__).parents[1]))
    env.pop("MPLBACKEND", None)  # the notebook's own inline plots
    done = subprocess.run([nbconvert, "--to", "notebook", "--execute", "--output-dir",
                           str(tmp_path), str(ROOT / "examples" / "first-steps.ipynb")],
                          capture_output=True, text=True, env=env, cwd=tmp_path)
    assert done.returncode == 0, done.stderr
    executed = nbformat.read(tmp_path / "first-steps.ipynb", as_version=4)
    outputs = [o for cell in executed.cells if cell.cell_type == "code" for o in cell.outputs]
    assert not [o for o in outputs if o.output_type == "error"]
    pictures = [o for o in outputs if "image/png" in o.get("data", {})]
    assert len(pictures) >= 5  # three worlds and two plots
