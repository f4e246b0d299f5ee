#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, ASan + UBSan) and runs each of them for a given time.
#
#   scripts/fuzz.sh --smoke            every target 20 s on its seed corpus (CI); fails on any finding
#   scripts/fuzz.sh [--time S] [--jobs N] [--fork J] [--no-build] [TARGET...]
#                                      every (or each named) target S seconds (default 600) on its
#                                      kept corpus build/fuzz/corpus/TARGET, N at a time (default 8),
#                                      each target J processes (libFuzzer's fork jobs, default 1);
#                                      a long run goes on after a finding (libFuzzer's fork mode)
#                                      and keeps every finding; --no-build runs the built targets
#
# Before fuzzing, every input under fuzz/regressions/TARGET/ is run once through its target.
# A smoke run writes to build/fuzz/smoke/, a long run to build/fuzz/long/: logs/TARGET.log,
# findings/TARGET/ and summary.txt (executions, coverage, corpus, findings). Exit status 1 when
# anything was found.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=$root/build/fuzz

smoke=0
build_first=1
seconds=600
jobs=8
fork=1
targets=()
while [ $# -gt 0 ]; do
  case "$1" in
    --smoke) smoke=1; seconds=20 ;;
    --time) seconds=$2; shift ;;
    --jobs) jobs=$2; shift ;;
    --fork) fork=$2; shift ;;
    --no-build) build_first=0 ;;
    -h|--help) sed -n '2,16p' "$0"; exit 0 ;;
    -*) echo "fuzz.sh: unknown option $1" >&2; exit 2 ;;
    *) targets+=("$1") ;;
  esac
  shift
done

# ---- build ------------------------------------------------------------------------------------
build_jobs=$(nproc)
[ "$build_jobs" -gt 8 ] && build_jobs=8
if [ "$build_first" = 1 ]; then
  if [ ! -f "$build/build.ninja" ]; then
    CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DADV_BUILD_FUZZ=ON -DADV_SANITIZE=ON \
      -DADV_BUILD_TESTS=OFF -DADV_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  fi
  echo "== build $build"
  ninja -C "$build" -j "$build_jobs" fuzz_all
fi

if [ ${#targets[@]} -eq 0 ]; then
  for exe in "$build"/fuzz/fuzz_*; do
    name=$(basename "$exe")
    name=${name#fuzz_}
    [ "$name" = make_seeds ] && continue
    targets+=("$name")
  done
fi

# ---- this run's folders -----------------------------------------------------------------------
# Scratch files of the targets (and of libFuzzer's fork mode), the seeds and a copy of the
# programs (a rebuild during the run does not touch them) in a folder of this run, on a memory
# file system when there is one; removed at the end.
scratch_parent=/tmp
if [ -d /dev/shm ] && [ -w /dev/shm ]; then scratch_parent=/dev/shm; fi
scratch=$(mktemp -d "$scratch_parent/advfuzz-run.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/bin" "$scratch/tmp"
for t in "${targets[@]}"; do cp "$build/fuzz/fuzz_$t" "$scratch/bin/"; done
cp "$build/fuzz/fuzz_make_seeds" "$scratch/bin/"

if [ "$smoke" = 1 ]; then out=$build/smoke; else out=$build/long; fi
logs=$out/logs
mkdir -p "$logs"

# ---- seeds ------------------------------------------------------------------------------------
seeds=$scratch/seeds
ASAN_OPTIONS=detect_leaks=0 "$scratch/bin/fuzz_make_seeds" "$seeds" >"$logs/seeds.log" 2>&1
mkdir -p "$seeds/sound_ogg"
if command -v oggenc >/dev/null; then
  for wav in "$seeds"/sound_wav/*; do
    oggenc -Q -o "$seeds/sound_ogg/$(basename "$wav").ogg" "$wav" 2>/dev/null || true  # 32-bit PCM is not taken
  done
fi

export TMPDIR=$scratch/tmp
export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:allocator_may_return_null=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export LSAN_OPTIONS=suppressions=$root/fuzz/lsan.supp:print_suppressions=0
limits=(-rss_limit_mb=2048 -malloc_limit_mb=512 -timeout=60)
failed=()

finding_in() {  # a sanitizer or libFuzzer report in a log
  grep -aqE 'ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|runtime error:|SUMMARY: ' "$1"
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
  if ! "$scratch/bin/fuzz_$t" "${limits[@]}" "${inputs[@]}" >"$log" 2>&1 || finding_in "$log"; then
    echo "REGRESSION $t: see $log"
    failed+=("$t (regression input)")
  fi
done

# ---- fuzzing ----------------------------------------------------------------------------------
run_one() {
  local t=$1 corpus mode=()
  if [ "$smoke" = 1 ]; then
    # A fixed seed makes the smoke run explore the same inputs every time, so that CI repeats
    # what was checked before landing.
    corpus=$scratch/corpus/$t
    mode=(-seed=1)
  else
    corpus=$build/corpus/$t
    mode=(-fork="$fork" -ignore_crashes=1 -ignore_ooms=1 -ignore_timeouts=1)
  fi
  rm -rf "$out/findings/$t"  # the findings of this run only
  mkdir -p "$corpus" "$out/findings/$t"
  "$scratch/bin/fuzz_$t" "${mode[@]}" -max_total_time="$seconds" "${limits[@]}" -print_final_stats=1 \
    -artifact_prefix="$out/findings/$t/" "$corpus" "$seeds/$t" >"$logs/$t.log" 2>&1
  echo $? >"$logs/$t.rc"
}

echo "== fuzz ${#targets[@]} targets, ${seconds} s each, $jobs at a time, $fork processes each"
for t in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  rm -f "$logs/$t.rc"
  (set +e; run_one "$t") &
done
wait
for t in "${targets[@]}"; do
  if [ "$(cat "$logs/$t.rc" 2>/dev/null)" != 0 ] || finding_in "$logs/$t.log" ||
     [ -n "$(find "$out/findings/$t" -type f 2>/dev/null)" ]; then
    failed+=("$t")
  fi
done

# ---- summary ----------------------------------------------------------------------------------
{
  printf '%-15s %12s %9s %8s %8s %10s %9s\n' target executions exec/s cov ft corpus findings
  for t in "${targets[@]}"; do
    log=$logs/$t.log
    last=$(grep -aE '^#[0-9]+' "$log" | tail -1)
    runs=$(sed -n 's/^#\([0-9]*\).*/\1/p' <<<"$last")
    rate=$(sed -n 's/.*exec\/s:\{0,1\} \([0-9]*\).*/\1/p' <<<"$last")
    cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$last")
    ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$last")
    corp=$(sed -n 's/.* corp: \([0-9/]*[a-zA-Z]*\).*/\1/p' <<<"$last")
    found=$(find "$out/findings/$t" -type f 2>/dev/null | wc -l)
    printf '%-15s %12s %9s %8s %8s %10s %9s\n' "$t" "${runs:-?}" "${rate:-?}" "${cov:-?}" "${ft:-?}" "${corp:-?}" "$found"
  done
} | tee "$out/summary.txt"

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz.sh: findings in: ${failed[*]} (logs in $logs, inputs in $out/findings)" >&2
  exit 1
fi
echo "fuzz.sh: no findings"
