#!/usr/bin/env bash
# Installs what building, running and testing Tomvelar needs on Debian 12,
# skipping what is already there. Safe to run again.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  qt6-base-dev qt6-charts-dev qt6-svg-dev libqt6opengl6-dev libgl-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libpng-dev libfmt-dev libfast-float-dev libxxhash-dev
  python3-dev pybind11-dev python3-numpy python3-pandas python3-pytest python3-matplotlib python3-pil
  python3-venv python3-pip python3-build python3-tqdm mypy jupyter-nbconvert python3-ipykernel
  python3-distributed
  help2man lintian desktop-file-utils appstream
  xvfb xauth x11-apps imagemagick
  parallel slurm-wlm munge
  emscripten node-acorn nodejs chromium fonts-liberation
  locales fonts-wine fonts-dejavu-core
  libboost-dev libmpfr-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi

if [ ${#missing[@]} -gt 0 ]; then
  echo "bootstrap: installing ${missing[*]}" >&2
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# A comma-separator locale for the tests of decimal text.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  echo "bootstrap: generating de_DE.UTF-8" >&2
  $sudo sed -i 's/^# *\(de_DE\.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' | $sudo tee -a /etc/locale.gen >/dev/null
  $sudo locale-gen >/dev/null
fi
