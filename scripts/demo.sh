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
# Headless: the game plays both routes from its built-in input and quits from the title by itself
# (about 2400 frames); --frames only guards against a run that never ends. One screenshot per scene.
shots=build/demo-shots
mkdir -p "$shots"
args=()
for frame in 70 118 240 322 432 540 680 885 1000 1340 1440 1555 1737; do
  args+=(--screenshot "$frame:$shots/frame-$frame.png")
done
build/release/advrun --headless --frames 4000 --input "$game/autoplay.txt" "${args[@]}" "$game"
echo "demo: played headless to the end; screenshots in $shots/"
