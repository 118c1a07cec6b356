#!/usr/bin/env bash
# Sets up, builds and runs every test of Seekscape.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

# A build writes nothing into the source tree: under these folders git sees no untracked or ignored
# file after it that it did not see before (files left by older builds do not count).
leftovers() {
  git -C "$root" status --porcelain --ignored --untracked-files=all -- demo src tests tools |
    grep -E '^(\?\?|!!) ' || true
}
checked=false
if git -C "$root" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  checked=true
  before=$(leftovers)
fi
"$root/tools/build.sh" -DSEEKSCAPE_TESTS=ON -DSEEKSCAPE_BENCH=ON
if $checked; then
  made=$(comm -13 <(printf '%s\n' "$before" | sort) <(leftovers | sort) | grep -v '^$' || true)
  if [ -n "$made" ]; then
    echo "test: the build wrote into the source tree:" >&2
    echo "$made" >&2
    exit 1
  fi
fi
# Tests never need a display or a sound card.
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
cd "$root/build"
ctest -j "$(nproc)" --output-on-failure --timeout 300
