#!/usr/bin/env bash
# Configures and builds the optimised program, tests, runner and benchmarks into build/.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DTOMVELAR_GUI=ON -DTOMVELAR_SANITIZE=OFF \
  -DTOMVELAR_TESTS=ON >/dev/null
cmake --build build -j"$(nproc)"
