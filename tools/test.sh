#!/usr/bin/env bash
# Sets up, builds and runs every test of Seekscape.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/build.sh" -DSEEKSCAPE_TESTS=ON -DSEEKSCAPE_BENCH=ON
# Tests never need a display or a sound card.
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
cd "$root/build"
ctest -j "$(nproc)" --output-on-failure --timeout 300
