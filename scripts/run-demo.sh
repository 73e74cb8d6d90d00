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
# The reference game server the demo's network module (content/demo/Lua/Net)
# talks to, on 127.0.0.1 for the length of the run.
game_port=${CITADEL_GAME_PORT:-7777}
build/release/bin/citadel-server --port "$game_port" > build/release/citadel-server.log 2>&1 &
server_pid=$!
trap 'kill "$server_pid" 2>/dev/null || true' EXIT
export CITADEL_GAME_SERVER="127.0.0.1:$game_port"
build/release/bin/citadel run "$@"
