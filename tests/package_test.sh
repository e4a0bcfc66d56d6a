#!/usr/bin/env bash
# Checks the Debian package: what it holds (programs, module, manual pages,
# desktop entry, icon, metadata, documentation), and that its programs and
# module work from where it puts them.
# Usage: tests/package_test.sh PACKAGE.deb
set -euo pipefail
deb=$1
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"

fail=0
for path in \
  usr/bin/tomvelar usr/bin/tomvelar-batch \
  usr/lib/python3/dist-packages/tomvelar/__init__.py \
  usr/share/man/man1/tomvelar.1.gz usr/share/man/man1/tomvelar-batch.1.gz \
  usr/share/applications/org.tomvelar.Tomvelar.desktop \
  usr/share/icons/hicolor/scalable/apps/org.tomvelar.Tomvelar.svg \
  usr/share/metainfo/org.tomvelar.Tomvelar.metainfo.xml \
  usr/share/doc/tomvelar/copyright usr/share/doc/tomvelar/changelog.gz \
  usr/share/doc/tomvelar/README.md usr/share/doc/tomvelar/examples/runs/stable-areas.csv; do
  if [ ! -e "$root/$path" ]; then
    echo "package_test: $deb lacks /$path" >&2
    fail=1
  fi
done
ls "$root"/usr/lib/python3/dist-packages/tomvelar/_tomvelar.cpython-*.so >/dev/null
[ "$fail" -eq 0 ]

# Installing byte-compiles the module and removing cleans what Python wrote,
# as Debian's Python packages do.
control=$root/DEBIAN
dpkg-deb -e "$deb" "$control"
grep -qx $'\tpy3compile -p tomvelar' "$control/postinst" ||
  { echo "package_test: the postinst does not byte-compile the module" >&2; exit 1; }
grep -qx $'\tpy3clean -p tomvelar' "$control/prerm" ||
  { echo "package_test: the prerm does not clean the module's byte code" >&2; exit 1; }

version=$(dpkg-deb -f "$deb" Version)
[ "$("$root/usr/bin/tomvelar-batch" --version | head -n 1)" = "tomvelar-batch $version" ]
[ "$("$root/usr/bin/tomvelar" --version | head -n 1)" = "tomvelar $version" ]
grep -q '^License MIT' <("$root/usr/bin/tomvelar" --version)
grep -q 'active_markets' <(zcat "$root/usr/share/man/man1/tomvelar-batch.1.gz")
# The manual pages as man shows them on a terminal, without troff's warnings.
for page in tomvelar tomvelar-batch; do
  warnings=$(zcat "$root/usr/share/man/man1/$page.1.gz" | MANWIDTH=80 man --warnings -l - 2>&1 >/dev/null)
  [ -z "$warnings" ] || { echo "package_test: man $page warns: $warnings" >&2; exit 1; }
done

# The form as laid out, with only the fonts of a stock Debian (DejaVu) and
# those the package depends on: the window, stopped, pictured on a virtual
# screen in a root that holds only those fonts, is the picture it makes where
# this machine's fonts are all there (scripts/bootstrap.sh's, the design's
# Tahoma among them). With DejaVu Sans alone the labels grow wider and run
# into their values. The root is this machine's /usr and /etc, read-only, its
# fonts' folders replaced; making it needs root, as CI runs.
font_packages="fonts-dejavu-core"
IFS=, read -ra depends <<<"$(dpkg-deb -f "$deb" Depends)"
for group in "${depends[@]}"; do
  first=$(sed -E 's/^ *([^ |(]+).*/\1/' <<<"$group")  # apt installs the first of alternatives
  case $first in fonts-*) font_packages+=" $first" ;; esac
done
[ "$font_packages" != fonts-dejavu-core ] ||
  { echo "package_test: the package depends on no font" >&2; exit 1; }

# The screen once the window is up and two pictures in a row are the same:
# picture HOME PROGRAM OUT [chroot ROOT]
picture() {
  local home=$1 program=$2 out=$3
  shift 3
  mkdir -p "${2:-}$home"
  chmod 700 "${2:-}$home"
  # shellcheck disable=SC2016 # the script's own variables
  "$@" env HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" \
    XDG_RUNTIME_DIR="$home" QT_QPA_PLATFORM= \
    xvfb-run -a -s "-screen 0 1280x900x24" sh -c '
      "$1" --stopped & pid=$!
      last=
      for i in $(seq 60); do
        sleep 0.25
        import -window root "$2-$i.png"
        if [ -n "$last" ] && [ "$(identify -format %k "$2-$i.png")" -gt 16 ] &&
           [ "$(compare -metric AE "$last" "$2-$i.png" null: 2>&1)" = 0 ]; then
          mv "$2-$i.png" "$2"
          break
        fi
        last=$2-$i.png
      done
      kill $pid' sh "$program" "$out"
}

if [ "$(id -u)" = 0 ] && command -v xvfb-run >/dev/null && command -v import >/dev/null; then
  only=$root/only
  fonts=$root/fonts
  mkdir -p "$fonts/usr/share/fonts" "$fonts/usr/share/wine"
  for package in $font_packages; do
    dpkg -L "$package" | while read -r file; do
      case $file in /usr/share/fonts/* | /usr/share/wine/*) ;; *) continue ;; esac
      if [ -f "$file" ]; then mkdir -p "$fonts$(dirname "$file")" && cp "$file" "$fonts$file"; fi
    done
  done
  # All of it under one mount, unmounted before anything is removed.
  mkdir -p "$only"
  mount -t tmpfs tmpfs "$only"
  trap 'umount -R "$only" || umount -R -l "$only"; rm -rf "$root"' EXIT
  mkdir -p "$only"/{usr,etc,dev,proc,tmp,var,pkg}
  for link in bin lib lib64 sbin; do [ -L /$link ] && ln -s "$(readlink /$link)" "$only/$link"; done
  for folder in usr etc dev; do
    mount --bind /$folder "$only/$folder"
    mount -o remount,bind,ro "$only/$folder"
  done
  mount -t proc proc "$only/proc"
  mount --bind "$root/usr/bin" "$only/pkg"
  for folder in /usr/share/fonts /usr/share/wine; do
    [ -d "$only$folder" ] && mount --bind "$fonts$folder" "$only$folder"
  done
  chmod 1777 "$only/tmp"

  picture "$root/home" "$root/usr/bin/tomvelar" "$root/all.png"
  picture /tmp/home /pkg/tomvelar /tmp/only.png chroot "$only"
  if [ ! -f "$root/all.png" ] || [ ! -f "$only/tmp/only.png" ]; then
    echo "package_test: the window showed no steady picture" >&2
    exit 1
  fi
  differ=$(compare -metric AE "$root/all.png" "$only/tmp/only.png" null: 2>&1 || true)
  if [ "$differ" != 0 ]; then
    echo "package_test: with the fonts of $font_packages alone the form looks otherwise" \
      "($differ pixels differ)" >&2
    exit 1
  fi
else
  echo "package_test: the form's fonts not tried: that needs root, xvfb-run and import" >&2
fi

# The module as Debian's Python finds it, against the packaged batch runner.
PYTHONPATH="$root/usr/lib/python3/dist-packages" /usr/bin/python3 - "$root/usr/bin/tomvelar-batch" \
  "$version" <<'PY'
import io, subprocess, sys
import pandas as pd
import importlib.metadata
import tomvelar
assert tomvelar.__version__ == sys.argv[2], tomvelar.__version__
# The installed distribution, as importlib.metadata (and pip) see it.
dist = importlib.metadata.distribution("tomvelar")
assert dist.version == sys.argv[2], dist.version
assert dist.metadata["License"] == "MIT", dist.metadata["License"]
assert str(dist.locate_file("tomvelar/__init__.py")) == tomvelar.__file__
rows = tomvelar.run(markets=[5, 6], ticks=3, summary=True)
text = subprocess.run([sys.argv[1], "--markets=5,6", "--ticks=3", "--summary"],
                      capture_output=True, text=True, check=True).stdout
batch = pd.read_csv(io.StringIO(text), float_precision="round_trip")
pd.testing.assert_frame_equal(rows, batch)
PY
echo "package_test: $deb holds and runs what it should"
