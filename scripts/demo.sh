#!/usr/bin/env bash
# Builds the runner and the demo game and plays it: in a window when there is a display,
# otherwise headless, playing itself to the end.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
ninja -C build/release advrun kuv demo_game
game=build/release/games/demo/game
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec build/release/advrun "$game"
fi
mkdir -p build/demo-shots
exec build/release/advrun --headless --input "$game/autoplay.txt" \
  --screenshot 60:build/demo-shots/frame-60.png "$game"
