#!/usr/bin/env bash
# Makes the pictures of docs/window.md from the window itself, under Xvfb,
# and those of docs/web.md from the page.
set -euo pipefail
cd "$(dirname "$0")/.."
mkdir -p docs/images
TOMVELAR_SCREENSHOTS="$PWD/docs/images" QT_QPA_PLATFORM=xcb \
  xvfb-run -a -s "-screen 0 1920x1080x24" build/tests/tomvelar_gui_tests \
  --gtest_filter='LabTest.ScreenshotsForTheDocs'
# And the pictures of docs/web.md, from the page in headless Chromium.
scripts/build-web.sh >/dev/null
NODE_PATH=web/node_modules node web/tests/page_shots.cjs build/web/tomvelar.html docs/images
