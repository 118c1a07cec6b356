#!/usr/bin/env bash
# Sets up, builds and starts Seekscape on the demo game, in the demo folder the build assembles
# (build/demo/: the program, the text files of demo/ and what the generator draws).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
SEEKSCAPE_TARGET=seekscape "$root/tools/build.sh"
cd "$root/build/demo"
exec ./seekscape "$@"
