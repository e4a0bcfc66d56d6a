#!/usr/bin/env bash
# Builds everything and runs every test: the optimised build in build/, then the
# simulation's tests again under AddressSanitizer, LeakSanitizer and
# UndefinedBehaviorSanitizer in build/sanitize/.
set -euo pipefail
cd "$(dirname "$0")/.."
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"

scripts/build.sh
ctest --test-dir build --output-on-failure -j"$(nproc)"

cmake -S . -B build/sanitize -DCMAKE_BUILD_TYPE=Debug -DTOMVELAR_SANITIZE=ON -DTOMVELAR_GUI=OFF -DTOMVELAR_PYTHON=OFF >/dev/null
cmake --build build/sanitize -j"$(nproc)"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build/sanitize --output-on-failure -j"$(nproc)" -L core
