#!/usr/bin/env bash
# Installs what is missing, builds the client and runs it on the built-in
# demo content. Extra arguments go to "citadel run"; without any, the demo
# runs for 300 frames (10 seconds at its 30 frames per second).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DCITADEL_BUILD_TESTS=OFF
cmake --build build/release -j "$(nproc)" --target citadel-all
if [ $# -eq 0 ]; then set -- --frames 300; fi
exec build/release/bin/citadel run "$@"
