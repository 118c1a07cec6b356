#!/bin/sh
# Records the session of chapter 0 anew and writes its text and its expected saves beside this script:
#   record.sh <autoplay> <demotext> <savedump> <demo folder> <run folder> <replay folder>
# Run it through the build: ninja -C build record_chapter0. The changed files are a reviewed change.
set -eu
autoplay=$1 demotext=$2 savedump=$3 demo=$4 run=$5 out=$6

export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
rm -rf "$run"
mkdir -p "$run"
"$autoplay" "$demo" "$run/user" "$run/chapter0.dmo"
"$demotext" dump "$run/chapter0.dmo" > "$run/chapter0.txt"
saves=$(find "$run/user/data" -name profiles.dat -printf '%h\n' | head -n 1)
if [ -z "$saves" ]; then
    echo "record.sh: the session left no saves under $run/user/data" >&2
    exit 1
fi
"$savedump" "$saves" > "$run/chapter0.expect.txt"
cp "$run/chapter0.txt" "$run/chapter0.expect.txt" "$out/"
echo "record.sh: wrote $out/chapter0.txt and $out/chapter0.expect.txt"
