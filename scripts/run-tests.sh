#!/usr/bin/env bash
# Installs what is missing, builds everything under AddressSanitizer and
# UndefinedBehaviorSanitizer, runs every test with CTest, then builds the
# fuzz targets with clang and runs each briefly on its seeds
# (scripts/run-fuzz.sh; CITADEL_FUZZ_SECONDS sets how long).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

JOBS=${CITADEL_JOBS:-$(nproc)}
cmake -S . -B build/asan -G Ninja \
  -DCMAKE_BUILD_TYPE=Debug -DCITADEL_SANITIZE=ON -DCITADEL_BUILD_TESTS=ON
cmake --build build/asan -j "$JOBS"

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:strict_string_checks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
ctest --test-dir build/asan --output-on-failure -j "$JOBS" --timeout 600

bash scripts/run-fuzz.sh
