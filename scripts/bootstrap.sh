#!/usr/bin/env bash
# Installs what building, running and testing Tomvelar needs on a stock
# Debian 12, skipping what is already there, and says what it does: a line per
# step and apt's progress by tenths. Safe to run again.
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
  emscripten node-acorn nodejs npm chromium fonts-liberation
  locales fonts-wine fonts-dejavu-core
  libboost-dev libmpfr-dev
)

missing=()
for p in "${packages[@]}"; do
  # A Node from elsewhere (NodeSource's nodejs) brings its own npm, which
  # Debian's npm conflicts with.
  if [ "$p" = npm ] && command -v npm >/dev/null; then continue; fi
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi

# apt's progress (its status lines, which it writes among its output), a line
# each tenth of the way; the rest of its output only when it fails.
apt_step() {
  local what=$1 log
  shift
  log=$(mktemp)
  if ! $sudo env DEBIAN_FRONTEND=noninteractive "$@" -o APT::Status-Fd=1 2>&1 |
      awk -F: -v out="$log" '
        { print > out }
        $1 == "dlstatus" || $1 == "pmstatus" {
          step = ($1 == "dlstatus") ? "downloading" : "installing"
          tenth = int($3 / 10)
          if (step != last || tenth > shown) {
            printf "bootstrap: %s %d%%\n", step, tenth * 10
            fflush(); last = step; shown = tenth
          }
        }' >&2; then
    grep -v '^[dp][lm]status:' "$log" >&2
    rm -f "$log"
    echo "bootstrap: $what failed" >&2
    exit 1
  fi
  rm -f "$log"
}

if [ ${#missing[@]} -gt 0 ]; then
  echo "bootstrap: ${#missing[@]} of ${#packages[@]} packages missing: ${missing[*]}" >&2
  echo "bootstrap: updating the package lists" >&2
  apt_step "updating the package lists" apt-get update -q
  count=$(apt-get install -s --no-install-recommends "${missing[@]}" 2>/dev/null | grep -c '^Inst ' || true)
  echo "bootstrap: installing them and what they need, $count packages in all" >&2
  apt_step "installing" apt-get install -y -q --no-install-recommends "${missing[@]}"
  echo "bootstrap: installed $count packages" >&2
else
  echo "bootstrap: all ${#packages[@]} packages are installed" >&2
fi

# A comma-separator locale for the tests of decimal text.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  echo "bootstrap: generating de_DE.UTF-8" >&2
  $sudo sed -i 's/^# *\(de_DE\.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' | $sudo tee -a /etc/locale.gen >/dev/null
  $sudo locale-gen >/dev/null
fi
