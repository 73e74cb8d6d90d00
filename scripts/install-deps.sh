#!/usr/bin/env bash
# Installs the Debian packages the project needs, only those missing.
# Runs apt-get directly as root, through sudo otherwise.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config git
  libluajit-5.1-dev
  libcurl4-openssl-dev
  libarchive-dev libarchive-tools zip unzip p7zip-full
  libsqlite3-dev
  nlohmann-json3-dev
  libpcre2-dev
  libfmt-dev
  libcli11-dev
  zlib1g-dev libdeflate-dev
  libssl-dev openssl
  libpng-dev
  libcairo2-dev
  libfreetype-dev libharfbuzz-dev fonts-dejavu-core fonts-wqy-microhei
  libtinygltf-dev
  libopenal-dev libvorbis-dev libsndfile1-dev
  sox vorbis-tools
  libopencore-amrnb-dev espeak-ng libcpp-httplib-dev pocketsphinx pocketsphinx-en-us apertium apertium-eng-spa
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  nginx-light
  aria2
  sqlite3
  python3
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi

echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
