#!/usr/bin/env bash
# Builds the Debian package build/package/tomvelar_VERSION_ARCH.deb and checks
# it with lintian, desktop-file-validate and appstreamcli. Prints the
# package's path. It builds in build/ what the package holds and nothing
# else: a build/ made here has no tests or benchmarks (scripts/build.sh adds
# them), one made already keeps them.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ ! -f build/CMakeCache.txt ]; then
  cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DTOMVELAR_GUI=ON -DTOMVELAR_SANITIZE=OFF \
    -DTOMVELAR_TESTS=OFF >/dev/null
fi
cmake --build build -j"$(nproc)" --target tomvelar_packaged >&2
rm -f build/package/tomvelar_*.deb
(cd build && cpack -G DEB >/dev/null)
deb=$(ls build/package/tomvelar_*.deb)

# What the package installs, unpacked, for the validators.
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"
desktop-file-validate "$root"/usr/share/applications/*.desktop
appstreamcli validate --no-net --explain "$root"/usr/share/metainfo/*.metainfo.xml >/dev/null
# Errors and warnings fail, and so do the notes that the programs are not
# built or stripped as Debian's are; other notes are shown.
report=$(lintian --fail-on error,warning --display-info --tag-display-limit 0 "$deb") || {
  echo "$report" >&2
  exit 1
}
[ -z "$report" ] || echo "$report" >&2
if grep -E '^.: tomvelar[^:]*: (hardening-|binary-has-unneeded-section)' <<<"$report" >&2; then
  echo "package.sh: lintian finds the programs built or stripped unlike Debian's" >&2
  exit 1
fi
echo "$deb"
