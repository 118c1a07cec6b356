#!/usr/bin/env bash
# Sets up, builds and starts Seekscape on the demo game.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
SEEKSCAPE_TARGET=seekscape "$root/tools/build.sh"
cd "$root/demo"
exec "$root/build/src/main/seekscape" "$@"
