import subprocess
import sys

from PIL import Image

from conftest import ROOT


def test_scale_survivors_saves_its_plot(tmp_path):
    png = tmp_path / "survivors.png"
    done = subprocess.run([sys.executable, str(ROOT / "examples" / "scale_survivors.py"), str(png),
                           "--ticks", "20", "--seeds", "2"], capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    assert done.stdout == f"{png}: 17 scales\n"
    assert Image.open(png).size == (600, 400)
