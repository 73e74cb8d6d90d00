#!/usr/bin/env bash
# Installs what is missing, builds the client and runs it on the built-in
# demo content, with the demo's servers on 127.0.0.1: nginx as the content
# server (word lists, bundles, update archives), citadel-server as the
# game server and citadel-services as the voice and analytics services.
# Extra arguments go to "citadel run"; without any, the demo runs for at
# most 900 frames (30 seconds at its 30 frames per second); it ends itself
# once its modules have run twice (it restarts in place after the first
# pass). The analytics events the services received are listed at the end.
# The bot of scripts/demo-ui-bot.txt clicks its UI screen's button, and a
# picture of that screen goes to build/release/demo-run/demo-ui.png; it then
# flings, drags back and clicks the long list (demo-list-*.png there). The
# demo's assembled knight, waving, goes to build/release/demo-run/demo-avatar.png.
# The client's data folder (build/release/demo-data) outlives the run, so a
# second run finds what the first one downloaded; remove it to start afresh.
# CITADEL_JOBS bounds the build's parallel jobs (default: every processor).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

BUILD=build/release
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCITADEL_BUILD_TESTS=OFF
cmake --build "$BUILD" -j "${CITADEL_JOBS:-$(nproc)}" --target citadel-all

DEMO="$PWD/$BUILD/demo-run"
SERVER_ROOT="$DEMO/content-server"
DATA="$PWD/$BUILD/demo-data"
rm -rf "$DEMO"
mkdir -p "$SERVER_ROOT" "$DEMO/nginx" "$DATA"
cp -R content/demo-server/. "$SERVER_ROOT/"
if [ -d "$BUILD/content-server" ]; then cp -R "$BUILD/content-server/." "$SERVER_ROOT/"; fi
# Signed content: a development signing key made once in the build folder
# (never committed), the demo content packaged into the content server's
# tree and signed with it, and the client given the key's public half.
KEY="$PWD/$BUILD/dev-content-key.pem"
if [ ! -f "$KEY" ] || [ ! -s "$KEY.pub" ]; then
  rm -f "$KEY" "$KEY.pub"
  "$BUILD/bin/citadel-pack" keygen "$KEY" | sed -n 's/^content_public_key = //p' > "$KEY.pub"
fi
"$BUILD/bin/citadel-pack" package content/demo "$DEMO/package" --server "$SERVER_ROOT" --version 1 \
  --sign "$KEY" > "$DEMO/package.log"
# Version 2: the demo content with the newer bundles of content/demo-v2,
# published next to version 1 (only the bundles that changed go to b_2/).
mkdir -p "$DEMO/content-v2"
cp -R content/demo/. content/demo-v2/. "$DEMO/content-v2/"
"$BUILD/bin/citadel-pack" package "$DEMO/content-v2" "$DEMO/package-v2" --server "$SERVER_ROOT" --version 2 \
  --sign "$KEY" >> "$DEMO/package.log"
cp "$BUILD/bin/build-settings.ini" "$DEMO/build-settings.ini"
echo "content_public_key = $(cat "$KEY.pub")" >> "$DEMO/build-settings.ini"
# The update archive the demo downloads and unpacks.
(cd content/demo-update && zip -qr "$SERVER_ROOT/update.zip" .)

# A port nobody listens on yet (a refused connection means free).
free_port() {
  local port=$1
  while (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; do port=$((port + 1)); done
  echo "$port"
}

PIDS=()
stop_servers() {
  for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${PIDS[@]}"; do wait "$pid" 2>/dev/null || true; done
}
trap stop_servers EXIT

wait_for_port() {
  local port=$1 name=$2
  for _ in $(seq 1 100); do
    if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then return 0; fi
    sleep 0.05
  done
  echo "run-demo: $name did not start on 127.0.0.1:$port" >&2
  return 1
}

HTTP_PORT=$(free_port 18080)
cat > "$DEMO/nginx/nginx.conf" <<CONF
daemon off;
master_process off;
worker_processes 1;
error_log $DEMO/nginx/error.log warn;
pid $DEMO/nginx/nginx.pid;
events { worker_connections 256; }
http {
  access_log off;
  sendfile on;
  default_type application/octet-stream;
  client_body_temp_path $DEMO/nginx/body;
  proxy_temp_path $DEMO/nginx/proxy;
  fastcgi_temp_path $DEMO/nginx/fastcgi;
  uwsgi_temp_path $DEMO/nginx/uwsgi;
  scgi_temp_path $DEMO/nginx/scgi;
  server {
    listen 127.0.0.1:$HTTP_PORT;
    root $SERVER_ROOT;
    # Version 2's bundles come slowly (after the answer's headers), so that
    # the demo's log shows a download's progress over a few frames.
    location /b_2/ { limit_rate_after 256; limit_rate 48; }
  }
}
CONF
/usr/sbin/nginx -p "$DEMO/nginx" -c "$DEMO/nginx/nginx.conf" &
PIDS+=($!)
wait_for_port "$HTTP_PORT" "the content server (nginx)"

GAME_PORT=$(free_port $((HTTP_PORT + 1)))
"$BUILD/bin/citadel-server" --bind 127.0.0.1 --port "$GAME_PORT" > "$DEMO/citadel-server.log" 2>&1 &
PIDS+=($!)
wait_for_port "$GAME_PORT" "the game server (citadel-server)"

SERVICES_PORT=$(free_port $((GAME_PORT + 1)))
"$BUILD/bin/citadel-services" serve --data "$DEMO/services" --bind 127.0.0.1 --port "$SERVICES_PORT" \
  > "$DEMO/citadel-services.log" 2>&1 &
PIDS+=($!)
wait_for_port "$SERVICES_PORT" "the voice and analytics services (citadel-services)"
SERVICES="http://127.0.0.1:$SERVICES_PORT"
# The client's analytics events go to the services' "/logUpload".
echo "analytics_base_url = $SERVICES" >> "$DEMO/build-settings.ini"

CONTENT="http://127.0.0.1:$HTTP_PORT"
cat > "$DEMO/citadel-config.json" <<JSON
{
  "useLocalAssets": false,
  "frameRate": 30,
  "version": "1.0.1",
  "logLevel": "DEBUG",
  "useLog": true,
  "platformTag": "ENTest",
  "isPC": true,
  "versionUrl": "$CONTENT/",
  "remoteBundleUrl": "$CONTENT/"
}
JSON
echo "run-demo: content server $CONTENT, game server 127.0.0.1:$GAME_PORT, voice and analytics services $SERVICES"
# The network demo module (content/demo/Lua/Game/DemoNet.lua) finds the game
# server in the data folder (scripts read files only there and in the cache).
mkdir -p "$DATA"
printf '127.0.0.1:%s' "$GAME_PORT" > "$DATA/game-server.txt"
# The voice module (content/demo/Lua/Game/DemoVoice.lua) and the analytics
# module find the services there too.
printf '%s' "$SERVICES" > "$DATA/citadel-services.txt"

if [ $# -eq 0 ]; then set -- --frames 900; fi
# A bot clicks the button of the demo's UI screen, and a picture of frame 30
# (after the click) shows the screen, one of frame 90 the screen faded under
# the weapon trajectory, unless the arguments bring their own; the same bot
# flings the long list, drags it back and clicks an entry, and pictures of
# frames 40, 80 and 90 show the list after each.
case " $* " in
  *" --input"*) ;;
  *) set -- "$@" --input scripts/demo-ui-bot.txt --snapshot "30:$DEMO/demo-ui.png" \
       --snapshot "90:$DEMO/demo-effects.png" \
       --snapshot "40:$DEMO/demo-list-fling.png" --snapshot "80:$DEMO/demo-list-back.png" \
       --snapshot "90:$DEMO/demo-list-click.png" ;;
esac
# The mix goes to a file unless the arguments say where: a headless machine
# has no sound device to play it.
case " $* " in
  *" --audio-out"*) ;;
  *) set -- "$@" --audio-out "$DEMO/demo-mix.wav" ;;
esac
status=0
"$BUILD/bin/citadel" run --config "$DEMO/citadel-config.json" --data "$DATA" \
  --build-settings "$DEMO/build-settings.ini" "$@" || status=$?
# The avatar module writes its picture into the data folder.
if [ -f "$DATA/demo-avatar.png" ]; then mv "$DATA/demo-avatar.png" "$DEMO/demo-avatar.png"; fi
echo "run-demo: the analytics events citadel-services received:"
"$BUILD/bin/citadel-services" events --data "$DEMO/services" || status=$?
exit "$status"
