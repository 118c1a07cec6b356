#!/usr/bin/env bash
# Builds only the program, in a fresh build folder of its own, and starts it on the demo game under a
# virtual X server until its main menu shows: what a player's first `tools/run.sh` does, checked.
# The player's own folders are left alone: the run gets temporary ones.
#
# Usage: tools/start-check.sh            in build-start-check/, made anew and removed after
#        tools/start-check.sh <folder>   the program and demo a build folder holds, built alone
#                                        there before (tools/test.sh: build/ of a fresh clone,
#                                        before anything else is built in it)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ $# -ge 1 ]; then
  folder=$(cd "$1" && pwd)
  own=false
else
  folder="$root/build-start-check"
  own=true
  rm -rf "$folder"
  export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1 CCACHE_SLOPPINESS=time_macros,include_file_mtime,include_file_ctime
  cmake -S "$root" -B "$folder" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSEEKSCAPE_TESTS=OFF >/dev/null
  cmake --build "$folder" -j "${SEEKSCAPE_JOBS:-$(nproc)}" --target seekscape >/dev/null
fi

home=$(mktemp -d)
pid=""
cleanup() {
  # The server and the program go with the group the run was started in.
  if [ -n "$pid" ]; then kill -- "-$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  rm -rf "$home"
  if $own; then rm -rf "$folder"; fi
}
trap cleanup EXIT
mkdir -m 700 "$home/run"
export XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_STATE_HOME="$home/state" XDG_RUNTIME_DIR="$home/run"
unset SDL_VIDEODRIVER
export SDL_AUDIODRIVER=dummy
log="$XDG_STATE_HOME/seekscape/seekscape.log"

cd "$folder/demo"
setsid xvfb-run -a -s '-screen 0 1280x1024x24' ./seekscape >"$home/output.txt" 2>&1 &
pid=$!
for _ in $(seq 1 120); do
  if grep -q '^\[game.screens\] screen menu/main$' "$log" 2>/dev/null; then
    echo "start check: the program built alone reached its main menu"
    exit 0
  fi
  if ! kill -0 "$pid" 2>/dev/null; then
    break
  fi
  sleep 1
done
echo "start check: the program built alone did not reach its main menu" >&2
cat "$home/output.txt" >&2 || true
cat "$log" >&2 || true
exit 1
