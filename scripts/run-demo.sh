#!/usr/bin/env bash
# Installs what is missing, builds the client and runs it on the built-in
# demo content. Extra arguments go to "citadel run".
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DCITADEL_BUILD_TESTS=OFF
cmake --build build/release -j "$(nproc)" --target citadel-all
exec build/release/bin/citadel run "$@"
