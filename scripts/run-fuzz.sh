#!/usr/bin/env bash
# Builds every libFuzzer target with clang (the targets and the libraries
# they use, nothing else) and runs each on a copy of its seed corpus for
# CITADEL_FUZZ_SECONDS seconds (default 20), CITADEL_FUZZ_JOBS at a time
# (default CITADEL_JOBS, else nproc; CITADEL_JOBS also sets the build's). A target that does not build, crashes, leaks, trips a sanitizer,
# spends more than 10 s on one input or more than 2 GB of memory fails the
# run. Seeds live in fuzz/<folder>/seeds/<target>/; the grown corpora,
# logs and failing inputs under the build folder.
#
# Usage: scripts/run-fuzz.sh [target ...]   (default: every target)
set -euo pipefail
cd "$(dirname "$0")/.."

JOBS=${CITADEL_JOBS:-$(nproc)}
RUN_JOBS=${CITADEL_FUZZ_JOBS:-$JOBS}
FUZZ_SECONDS=${CITADEL_FUZZ_SECONDS:-20}
BUILD=${CITADEL_FUZZ_BUILD:-build/fuzz}

# -O1 keeps the targets fast and quick to compile; asserts and the debug
# checks stay on.
cmake -S . -B "$BUILD" -G Ninja \
  -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_FLAGS_DEBUG="-O1 -g" -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCITADEL_BUILD_FUZZ=ON -DCITADEL_BUILD_TESTS=OFF >/dev/null
cmake --build "$BUILD" -j "$JOBS" --target fuzzers

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for exe in "$BUILD"/bin/fuzz_*; do targets+=("$(basename "$exe")"); done
fi

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
mkdir -p "$BUILD/corpus" "$BUILD/logs" "$BUILD/artifacts"

run_one() {
  local name=$1 seeds
  seeds=$(find fuzz -type d -path "*/seeds/$name" | head -n 1)
  if [ -z "$seeds" ]; then
    echo "no seeds for $name (fuzz/<folder>/seeds/$name)" > "$BUILD/logs/$name.log"
    return 1
  fi
  mkdir -p "$BUILD/corpus/$name"
  "$BUILD/bin/$name" -max_total_time="$FUZZ_SECONDS" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$BUILD/artifacts/$name-" \
    "$BUILD/corpus/$name" "$seeds" > "$BUILD/logs/$name.log" 2>&1
}

# The exit status goes to a file: `wait -n` below may already have reaped it.
run_recorded() {
  local status=0
  run_one "$1" || status=$?
  echo "$status" > "$BUILD/logs/$1.status"
}

# One line per target: its status, runs and final coverage.
summary() {
  local name=$1 status=$2 log="$BUILD/logs/$1.log" runs cov
  runs=$(grep -ao 'stat::number_of_executed_units: [0-9]*' "$log" | grep -o '[0-9]*$' || true)
  cov=$(grep -aE '^#[0-9]+' "$log" | grep -ao 'cov: [0-9]* ft: [0-9]*' | tail -n 1 || true)
  printf '%-24s %-6s runs %-10s %s\n' "$name" "$status" "${runs:-?}" "${cov:-}"
}

for name in "${targets[@]}"; do
  rm -f "$BUILD/logs/$name.status"
  while [ "$(jobs -rp | wc -l)" -ge "$RUN_JOBS" ]; do wait -n || true; done
  run_recorded "$name" &
done
wait

failed=0
for name in "${targets[@]}"; do
  if [ "$(cat "$BUILD/logs/$name.status" 2>/dev/null)" = 0 ]; then
    summary "$name" ok
  else
    summary "$name" FAILED
    tail -n 40 "$BUILD/logs/$name.log"
    failed=1
  fi
done
exit $failed
