#!/usr/bin/env bash
# Sets up the machine (tools/setup.sh) and builds Seekscape into build/.
# Usage: [SEEKSCAPE_TARGET=name] [SEEKSCAPE_JOBS=n] tools/build.sh [extra cmake arguments]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/setup.sh"

# ccache hits across fresh clones: paths are taken relative to the source root.
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1
export CCACHE_SLOPPINESS=time_macros,include_file_mtime,include_file_ctime

cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
jobs=${SEEKSCAPE_JOBS:-$(nproc)}
if [ -n "${SEEKSCAPE_TARGET:-}" ]; then
  cmake --build "$root/build" -j "$jobs" --target "$SEEKSCAPE_TARGET"
else
  cmake --build "$root/build" -j "$jobs"
fi
