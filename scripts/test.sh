#!/usr/bin/env bash
# Builds everything and runs every test: the optimised build in build/, then the
# simulation's tests again under AddressSanitizer, LeakSanitizer and
# UndefinedBehaviorSanitizer in build/sanitize/, and under ThreadSanitizer in
# build/tsan/. Every build treats warnings as errors.
set -euo pipefail
cd "$(dirname "$0")/.."
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"

# build.sh configures without naming the option, so build/ keeps it.
cmake -S . -B build -DTOMVELAR_WERROR=ON >/dev/null
scripts/build.sh
ctest --test-dir build --output-on-failure -j"$(nproc)"

# The Debian package: made, checked by lintian and the validators, and tried.
tests/package_test.sh "$(scripts/package.sh)"

# The core on WebAssembly (Debian's emscripten), under Node against the
# desktop build. emscripten's optimizer needs Debian's acorn, where Node does
# not look by itself.
export NODE_PATH="${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs"
emcmake cmake -S . -B build/wasm -DCMAKE_BUILD_TYPE=Release -DTOMVELAR_GUI=OFF -DTOMVELAR_PYTHON=OFF \
  -DTOMVELAR_WERROR=ON >/dev/null
cmake --build build/wasm -j"$(nproc)" --target core_check
web/tests/core_test.sh build/wasm/web/core_check.js build/web/core_check build/tomvelar-batch

# The page, one file opened from disk in headless Chromium.
scripts/build-web.sh
NODE_PATH=web/node_modules node web/tests/page_test.cjs build/web/tomvelar.html build/tomvelar-batch \
  build/web/page.png
# The lesson in the page, as the window teaches it; the page on every screen,
# by keyboard and screen reader.
NODE_PATH=web/node_modules node web/tests/lesson_test.cjs build/web/tomvelar.html build/tomvelar-batch lessons
NODE_PATH=web/node_modules node web/tests/access_test.cjs build/web/tomvelar.html
# The map of where worlds end up, in the page's workers.
NODE_PATH=web/node_modules node web/tests/map_test.cjs build/web/tomvelar.html build/tomvelar-batch

cmake -S . -B build/sanitize -DCMAKE_BUILD_TYPE=Debug -DTOMVELAR_SANITIZE=ON -DTOMVELAR_GUI=OFF \
  -DTOMVELAR_PYTHON=OFF -DTOMVELAR_WERROR=ON >/dev/null
cmake --build build/sanitize -j"$(nproc)"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build/sanitize --output-on-failure -j"$(nproc)" -L core

# The choice step shares its searches between threads (the tests force two
# threads on any machine); the batch runner runs sweeps on all cores.
cmake -S . -B build/tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOMVELAR_TSAN=ON -DTOMVELAR_GUI=OFF \
  -DTOMVELAR_PYTHON=OFF \
  -DTOMVELAR_WERROR=ON >/dev/null
cmake --build build/tsan -j"$(nproc)"
TSAN_OPTIONS=halt_on_error=1 ctest --test-dir build/tsan --output-on-failure -j"$(nproc)" -L core
