#!/usr/bin/env bash
# Builds the Debian package build/package/tomvelar_VERSION_ARCH.deb from the
# optimised build (scripts/build.sh), and checks it with lintian,
# desktop-file-validate and appstreamcli. Prints the package's path.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh >&2
rm -f build/package/tomvelar_*.deb
(cd build && cpack -G DEB >/dev/null)
deb=$(ls build/package/tomvelar_*.deb)

# What the package installs, unpacked, for the validators.
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"
desktop-file-validate "$root"/usr/share/applications/*.desktop
appstreamcli validate --no-net --explain "$root"/usr/share/metainfo/*.metainfo.xml >/dev/null
# Errors fail; warnings and notes are shown.
lintian --fail-on error --tag-display-limit 0 "$deb" >&2
echo "$deb"
