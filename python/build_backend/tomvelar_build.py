"""Builds the Python package tomvelar from the checkout: a PEP 517 backend.

Besides what builds Tomvelar itself (CMake, a C++ compiler, pybind11 and the
libraries scripts/bootstrap.sh installs) it needs NumPy, which the module
imports when the build writes its stub: pyproject.toml requires it, so pip's
isolated build takes it from an index, and offline pip builds without
isolation, with the NumPy at hand (Debian's, in a venv with the system's
packages). Nothing else comes from the network. The extension is
built with CMake for the interpreter that runs the build, in
build/wheel-X.Y-ID of the checkout (one folder per Python that venvs are made
from), and the wheel holds the package as CMake built it. The config setting
build-dir names another build folder; one that is configured already (a build/
of scripts/build.sh) keeps its configuration.

Run as a program, `tomvelar_build.py --dist-info FOLDER` writes the
.dist-info that CMake installs beside the package (and the Debian package
holds), from the same metadata as the wheel's, so that importlib.metadata and
pip see an installed Tomvelar too.
"""

import base64
import hashlib
import io
import os
import pathlib
import re
import subprocess
import sys
import sysconfig
import tarfile
import tomllib
import zipfile

ROOT = pathlib.Path(__file__).resolve().parents[2]


def _version():
    """The version CMake's project() names: the one source of it."""
    text = (ROOT / "CMakeLists.txt").read_text()
    match = re.search(r"project\(\s*Tomvelar\s+VERSION\s+([0-9.]+)", text)
    if not match:
        raise RuntimeError("CMakeLists.txt names no project version")
    return match.group(1)


def _metadata():
    """METADATA (core metadata 2.1) from pyproject.toml's [project] table."""
    project = tomllib.loads((ROOT / "pyproject.toml").read_text())["project"]
    lines = [
        "Metadata-Version: 2.1",
        f"Name: {project['name']}",
        f"Version: {_version()}",
        f"Summary: {project['description']}",
        f"License: {project['license']}",
        "Classifier: License :: OSI Approved :: MIT License",
        "Classifier: Programming Language :: Python :: 3",
        "Classifier: Programming Language :: C++",
    ]
    lines += [f"Author: {author['name']}" for author in project.get("authors", [])]
    lines.append(f"Requires-Python: {project['requires-python']}")
    lines += [f"Requires-Dist: {dep}" for dep in project.get("dependencies", [])]
    for extra, deps in project.get("optional-dependencies", {}).items():
        lines.append(f"Provides-Extra: {extra}")
        lines += [f"Requires-Dist: {dep}; extra == '{extra}'" for dep in deps]
    lines.append("Description-Content-Type: text/markdown")
    readme = (ROOT / project["readme"]).read_text()
    return "\n".join(lines) + "\n\n" + readme


def _tag():
    """The wheel's tag: this interpreter, its ABI and platform."""
    version = f"{sys.version_info[0]}{sys.version_info[1]}"
    interpreter = {"cpython": "cp"}.get(sys.implementation.name, sys.implementation.name)
    platform = re.sub(r"[-.]", "_", sysconfig.get_platform())
    return f"{interpreter}{version}-{interpreter}{version}-{platform}"


def _dist_info():
    return f"tomvelar-{_version()}.dist-info"


def _wheel_file():
    return (f"Wheel-Version: 1.0\nGenerator: tomvelar_build\nRoot-Is-Purelib: false\n"
            f"Tag: {_tag()}\n")


def write_installed_dist_info(folder):
    """The .dist-info of an installed package: its metadata and WHEEL. No
    RECORD: what installed it (CMake, dpkg) removes it, not
    pip. The licence is the package's own copyright file there."""
    info = pathlib.Path(folder) / _dist_info()
    info.mkdir(parents=True, exist_ok=True)
    for name, text in (("METADATA", _metadata()), ("WHEEL", _wheel_file())):
        (info / name).write_text(text)
    return info


def _build_extension(config_settings):
    settings = config_settings or {}
    # The backend's own folder is one per interpreter that venvs are made
    # from: venvs of one Python share it, and each build configures it for the
    # interpreter at hand, so a venv deleted since is never the one it names.
    base = os.path.realpath(getattr(sys, "_base_executable", sys.executable))
    interpreter = hashlib.sha256(os.fsencode(base)).hexdigest()[:12]
    default = ROOT / "build" / f"wheel-{sys.version_info[0]}.{sys.version_info[1]}-{interpreter}"
    given = settings.get("build-dir")
    build = pathlib.Path(given or default)
    # The processors this process may use, not all the machine has.
    usable = os.sched_getaffinity(0) if hasattr(os, "sched_getaffinity") else None
    jobs = str(len(usable) if usable else os.cpu_count() or 1)
    configure = [
        "cmake", "-S", str(ROOT), "-B", str(build), "-DCMAKE_BUILD_TYPE=Release",
        "-DTOMVELAR_GUI=OFF", "-DTOMVELAR_TESTS=OFF",
        f"-DTOMVELAR_PYTHON_EXECUTABLE={sys.executable}",
    ]
    # The build's output goes to standard error, as pip shows it with -v.
    if given and (build / "CMakeCache.txt").exists():
        configure = configure[:5]  # a folder of the user's, configured already: as it is
    subprocess.run(configure, check=True, stdout=sys.stderr)
    subprocess.run(["cmake", "--build", str(build), "--target", "tomvelar_python_stubs", "-j", jobs],
                   check=True, stdout=sys.stderr)
    return build / "python" / "tomvelar"


def _stripped(path):
    """The extension's bytes without its symbols and .comment, as Debian
    ships libraries; as built where strip is not installed."""
    import shutil
    import tempfile
    with tempfile.TemporaryDirectory() as folder:
        copy = pathlib.Path(folder) / path.name
        shutil.copy2(path, copy)
        if shutil.which("strip"):
            subprocess.run(["strip", "--strip-unneeded", "--remove-section=.comment", str(copy)],
                           check=True)
        return copy.read_bytes()


def _record_line(name, data):
    digest = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode()
    return f"{name},sha256={digest},{len(data)}"


def get_requires_for_build_wheel(config_settings=None):
    return []


def get_requires_for_build_sdist(config_settings=None):
    return []


def prepare_metadata_for_build_wheel(metadata_directory, config_settings=None):
    info = pathlib.Path(metadata_directory) / _dist_info()
    info.mkdir(parents=True, exist_ok=True)
    (info / "METADATA").write_text(_metadata())
    return info.name


def build_wheel(wheel_directory, config_settings=None, metadata_directory=None):
    package = _build_extension(config_settings)
    name = f"tomvelar-{_version()}-{_tag()}.whl"
    files = {}
    for path in sorted(package.iterdir()):
        if path.is_file() and path.suffix in {".py", ".pyi", ".so", ".typed"}:
            files[f"tomvelar/{path.name}"] = (_stripped(path) if path.suffix == ".so"
                                              else path.read_bytes())
    info = _dist_info()
    files[f"{info}/METADATA"] = _metadata().encode()
    files[f"{info}/LICENSE"] = (ROOT / "LICENSE").read_bytes()
    files[f"{info}/WHEEL"] = _wheel_file().encode()
    record = [_record_line(path, data) for path, data in files.items()]
    record.append(f"{info}/RECORD,,")
    files[f"{info}/RECORD"] = ("\n".join(record) + "\n").encode()
    target = pathlib.Path(wheel_directory) / name
    with zipfile.ZipFile(target, "w", zipfile.ZIP_DEFLATED) as wheel:
        for path, data in files.items():
            entry = zipfile.ZipInfo(path, date_time=(2026, 1, 1, 0, 0, 0))
            entry.external_attr = (0o755 if path.endswith(".so") else 0o644) << 16
            entry.compress_type = zipfile.ZIP_DEFLATED
            wheel.writestr(entry, data)
    return name


def _source_files():
    """The checkout's files as git knows them, or all but builds where it is no
    git checkout."""
    try:
        listed = subprocess.run(["git", "ls-files", "-z"], cwd=ROOT, check=True,
                                capture_output=True).stdout
        return [ROOT / name for name in listed.decode().split("\0") if name]
    except (OSError, subprocess.CalledProcessError):
        skipped = {"build", "node_modules", ".git", "__pycache__"}
        return [path for path in ROOT.rglob("*")
                if path.is_file() and not skipped & set(path.relative_to(ROOT).parts)]


def build_sdist(sdist_directory, config_settings=None):
    base = f"tomvelar-{_version()}"
    target = pathlib.Path(sdist_directory) / f"{base}.tar.gz"
    with tarfile.open(target, "w:gz", format=tarfile.PAX_FORMAT) as sdist:
        for path in _source_files():
            if path.is_file():
                sdist.add(path, f"{base}/{path.relative_to(ROOT)}", recursive=False)
        info = tarfile.TarInfo(f"{base}/PKG-INFO")
        data = _metadata().encode()
        info.size = len(data)
        sdist.addfile(info, io.BytesIO(data))
    return target.name


if __name__ == "__main__":
    if len(sys.argv) != 3 or sys.argv[1] != "--dist-info":
        sys.exit("usage: tomvelar_build.py --dist-info FOLDER")
    write_installed_dist_info(sys.argv[2])
