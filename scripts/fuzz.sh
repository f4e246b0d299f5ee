#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, ASan + UBSan) and runs each of them for a given time.
#
#   scripts/fuzz.sh --smoke            every target 20 s on its seed corpus (CI); fails on any finding
#   scripts/fuzz.sh [--time S] [--jobs N] [TARGET...]
#                                      every (or each named) target S seconds (default 600) on its
#                                      kept corpus build/fuzz/corpus/TARGET, N at a time (default 8)
#
# Before fuzzing, every input under fuzz/regressions/TARGET/ is run once through its target.
# Findings go to build/fuzz/findings/TARGET/, logs to build/fuzz/logs/TARGET.log; the summary
# table (executions, coverage, corpus) is printed at the end and written to build/fuzz/summary.txt.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=$root/build/fuzz

smoke=0
seconds=600
jobs=8
targets=()
while [ $# -gt 0 ]; do
  case "$1" in
    --smoke) smoke=1; seconds=20 ;;
    --time) seconds=$2; shift ;;
    --jobs) jobs=$2; shift ;;
    -h|--help) sed -n '2,12p' "$0"; exit 0 ;;
    -*) echo "fuzz.sh: unknown option $1" >&2; exit 2 ;;
    *) targets+=("$1") ;;
  esac
  shift
done

# ---- build ------------------------------------------------------------------------------------
build_jobs=$(nproc)
[ "$build_jobs" -gt 8 ] && build_jobs=8
if [ ! -f "$build/build.ninja" ]; then
  CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DADV_BUILD_FUZZ=ON -DADV_SANITIZE=ON \
    -DADV_BUILD_TESTS=OFF -DADV_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
echo "== build $build"
ninja -C "$build" -j "$build_jobs" fuzz_all

# ---- seeds ------------------------------------------------------------------------------------
seeds=$build/seeds
rm -rf "$seeds"
ASAN_OPTIONS=detect_leaks=0 "$build/fuzz/fuzz_make_seeds" "$seeds"
mkdir -p "$seeds/sound_ogg"
if command -v oggenc >/dev/null; then
  for wav in "$seeds"/sound_wav/*; do
    oggenc -Q -o "$seeds/sound_ogg/$(basename "$wav").ogg" "$wav" || true
  done
fi

if [ ${#targets[@]} -eq 0 ]; then
  for exe in "$build"/fuzz/fuzz_*; do
    name=$(basename "$exe")
    name=${name#fuzz_}
    [ "$name" = make_seeds ] && continue
    targets+=("$name")
  done
fi

export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:allocator_may_return_null=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
# Scratch files of the targets: a memory file system when there is one.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then export TMPDIR=/dev/shm; fi

logs=$build/logs
mkdir -p "$logs"
failed=()

finding_in() {  # a sanitizer or libFuzzer report in a log
  grep -qE 'ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|runtime error:|SUMMARY: ' "$1"
}

# ---- regressions ------------------------------------------------------------------------------
for t in "${targets[@]}"; do
  dir=$root/fuzz/regressions/$t
  [ -d "$dir" ] || continue
  inputs=()
  for f in "$dir"/*; do
    case "$f" in *.cpp) ;; *) [ -f "$f" ] && inputs+=("$f") ;; esac  # the tests beside the inputs are no inputs
  done
  [ ${#inputs[@]} -gt 0 ] || continue
  log=$logs/$t.regressions.log
  if ! "$build/fuzz/fuzz_$t" -rss_limit_mb=2048 -malloc_limit_mb=512 -timeout=60 "${inputs[@]}" >"$log" 2>&1 || finding_in "$log"; then
    echo "REGRESSION $t: see $log"
    failed+=("$t (regression input)")
  fi
done

# ---- fuzzing ----------------------------------------------------------------------------------
run_one() {
  local t=$1 corpus
  if [ "$smoke" = 1 ]; then
    corpus=$build/smoke-corpus/$t
    rm -rf "$corpus"
  else
    corpus=$build/corpus/$t
  fi
  mkdir -p "$corpus" "$build/findings/$t"
  "$build/fuzz/fuzz_$t" -max_total_time="$seconds" -rss_limit_mb=2048 -malloc_limit_mb=512 -timeout=60 -print_final_stats=1 \
    -artifact_prefix="$build/findings/$t/" "$corpus" "$seeds/$t" >"$logs/$t.log" 2>&1
  echo $? >"$logs/$t.rc"
}

echo "== fuzz ${#targets[@]} targets, ${seconds} s each, $jobs at a time"
for t in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  rm -f "$logs/$t.rc"
  (set +e; run_one "$t") &
done
wait
for t in "${targets[@]}"; do
  if [ "$(cat "$logs/$t.rc" 2>/dev/null)" != 0 ] || finding_in "$logs/$t.log"; then
    failed+=("$t")
  fi
done

# ---- summary ----------------------------------------------------------------------------------
{
  printf '%-15s %12s %9s %8s %8s %10s\n' target executions exec/s cov ft corpus
  for t in "${targets[@]}"; do
    log=$logs/$t.log
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
    last=$(grep -E '^#[0-9]+' "$log" | tail -1)
    cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$last")
    ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$last")
    corp=$(sed -n 's/.* corp: \([0-9]*\/[0-9]*[a-zA-Z]*\).*/\1/p' <<<"$last")
    printf '%-15s %12s %9s %8s %8s %10s\n' "$t" "${runs:-?}" "${rate:-?}" "${cov:-?}" "${ft:-?}" "${corp:-?}"
  done
} | tee "$build/summary.txt"

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz.sh: findings in: ${failed[*]} (logs in $logs, inputs in $build/findings)" >&2
  exit 1
fi
echo "fuzz.sh: no findings"
