#!/usr/bin/env bash
# Builds the page: build/web/tomvelar.html, one file with the model on
# WebAssembly (Debian's emscripten), its script and its styles inside, which
# opens from disk or any static host, offline.
set -euo pipefail
cd "$(dirname "$0")/.."
# emscripten's optimizer needs Debian's acorn, where Node does not look by itself.
export NODE_PATH="${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs"
emcmake cmake -S . -B build/wasm -DCMAKE_BUILD_TYPE=Release -DTOMVELAR_GUI=OFF -DTOMVELAR_PYTHON=OFF \
  -DTOMVELAR_WERROR=ON >/dev/null
cmake --build build/wasm -j"$(nproc)" --target tomvelar_page
# The page's packages from npm, as the lock file pins them.
if [ ! -d web/node_modules ] || [ web/package-lock.json -nt web/node_modules ]; then
  (cd web && npm ci --no-audit --no-fund --loglevel=error)
fi
mkdir -p build/web
# The lesson the window teaches too: the guide, the tooltips, the examples.
NODE_PATH=web/node_modules node web/page/lesson.cjs lessons build/web/lesson.json
node web/page/assemble.cjs web/page/tomvelar.html build/web/tomvelar.html \
  LESSON=build/web/lesson.json LICENCES=LICENSE,web/node_modules/uplot/LICENSE CSS=web/page/page.css CHARTS_CSS=web/node_modules/uplot/dist/uPlot.min.css \
  CHARTS=web/node_modules/uplot/dist/uPlot.iife.min.js MODULE=build/wasm/web/tomvelar_page.js \
  SCRIPT=web/page/start.js,web/page/controls.js,web/page/lesson.js,web/page/views.js,web/page/saves.js,web/page/run.js,web/page/map.js,web/page/main.js
