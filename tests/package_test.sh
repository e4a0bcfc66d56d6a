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
