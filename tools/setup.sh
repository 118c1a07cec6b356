#!/usr/bin/env bash
# Installs every Debian package that Seekscape needs to build, test and run.
# Skips what is already installed; runs apt-get update once, only when something is missing.
set -euo pipefail

packages=(
  # build
  build-essential cmake ninja-build ccache pkg-config git lld
  # the fuzz targets (tools/fuzz): clang with libFuzzer and the sanitizers' run-time
  clang-14 libclang-rt-14-dev
  # libraries
  zlib1g-dev libpng-dev libjpeg62-turbo-dev libvorbisidec-dev libopenjp2-7-dev libmpg123-dev
  libsdl2-dev libfreetype-dev libfontconfig-dev libdw-dev libopenmpt-dev
  # encoders of the sound generator only (test fixtures and demo sounds; nothing in src/ links them)
  libvorbis-dev libmp3lame-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  # reference for the pixel benchmarks only (nothing in src/ links it)
  libpixman-1-dev
  # fonts the demo generator draws from
  fonts-noto-color-emoji fonts-dejavu-core
  # only for looking at the window without a display
  xvfb
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi

echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
