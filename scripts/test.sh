#!/usr/bin/env bash
# Builds everything and runs all tests: a normal build, then one under AddressSanitizer and
# UndefinedBehaviorSanitizer. Usage: scripts/test.sh [--quick]  (--quick: the normal build only)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

jobs=$(nproc)
# Both builds and the fuzz targets take about 7 GiB; say so at once rather than fail mid-build.
free_kib=$(df -Pk . | awk 'NR == 2 { print $4 }')
if [ "${free_kib:-0}" -lt $((8 * 1024 * 1024)) ]; then
  echo "test.sh: warning: $((free_kib / 1024)) MiB free here; the builds need about 7 GiB" >&2
fi
run_suite() {
  local dir=$1; shift
  echo "== build $dir"
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  ninja -C "$dir" -j "$jobs"
  echo "== test $dir"
  # The tests' temporary folders go in the build folder, emptied first: a test killed by the
  # time-out leaves nothing behind in /tmp.
  rm -rf "$dir/tmp" && mkdir -p "$dir/tmp"
  TMPDIR=$PWD/$dir/tmp ctest --test-dir "$dir" -j "$jobs" --output-on-failure --timeout 300
}

run_suite build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo
if [ "${1:-}" != "--quick" ]; then
  export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1
  export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
  run_suite build/sanitize -DCMAKE_BUILD_TYPE=Debug -DADV_SANITIZE=ON -DADV_BUILD_BENCH=OFF
  # A short libFuzzer run of every reader of outside data.
  if [ -x scripts/fuzz.sh ]; then scripts/fuzz.sh --smoke; fi
fi
