#!/usr/bin/env bash
# Sets up, builds and runs every test of Seekscape: each test suite in its own process (ctest), then each
# test program once as a whole, in shuffled order, since the tests must also pass in one process in
# any order. The seed is printed; SEEKSCAPE_SHUFFLE_SEED=N repeats an order.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# Where the time goes: each step's start, in minutes and seconds since the script's.
step() { printf 'test: %s at %d:%02d\n' "$1" $((SECONDS / 60)) $((SECONDS % 60)); }

# No file under src/ includes a layer above its own.
"$root/tools/check-layers.sh"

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
# Tests and benchmarks (built, not run), with line tables in place of full debug information, and the
# layers compiled in batches (unity builds: cmake/SeekscapeUnity.cmake). ctest runs a process per test
# suite, not per test: a test's process mostly goes in starting and loading what it reads.
build_options=(-DSEEKSCAPE_TESTS=ON -DSEEKSCAPE_BENCH=ON -DSEEKSCAPE_LINE_TABLES=ON -DSEEKSCAPE_UNITY=ON
  -DSEEKSCAPE_TEST_PER_SUITE=ON)
# The run command's build first: the program alone (what tools/run.sh builds) reaches its main menu.
# On a fresh clone build/ is a fresh folder here, so the check costs no build of its own.
step "the program's build"
SEEKSCAPE_TARGET=seekscape "$root/tools/build.sh" "${build_options[@]}"
"$root/tools/start-check.sh" "$root/build"
# Then the rest: tests, benchmarks and tools.
step "the build of the tests, benchmarks and tools"
"$root/tools/build.sh" "${build_options[@]}"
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
step "the test suites"
ctest -j "$(nproc)" --output-on-failure --timeout 300

# A new order each day, the same all day (gtest takes seeds 1-99999).
seed=${SEEKSCAPE_SHUFFLE_SEED:-$((10#$(date -u +%Y%m%d) % 99999 + 1))}
step "the shuffled programs"
echo "Each test program in one process, shuffled with seed $seed"
programs=(tests/*/*_tests)
if [ ! -x "${programs[0]}" ]; then
  echo "no test programs under build/tests" >&2
  exit 1
fi
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
pids=()
# The demo's sweep over room fillings has run whole in the suites above: here a few seeds a room show
# that it passes in any order.
export SEEKSCAPE_FILLING_SEEDS=2
for program in "${programs[@]}"; do
  "$program" --gtest_shuffle --gtest_random_seed="$seed" --gtest_brief=1 >"$logs/$(basename "$program").log" 2>&1 &
  pids+=($!)
done
# Counted in tests, as gtest reports them; a program that fails without a summary (a crash) counts
# as one failure.
count() { sed -n "s/^\[  $1  \] \([0-9]*\) tests\{0,1\}[.,].*/\1/p" "$2" | head -n 1; }
passed=0 failed=0
for i in "${!programs[@]}"; do
  name=$(basename "${programs[$i]}")
  log="$logs/$name.log"
  status=0
  wait "${pids[$i]}" || status=$?
  passed=$((passed + $(count PASSED "$log") + 0))
  if [ "$status" -ne 0 ]; then
    failures=$(count FAILED "$log")
    failed=$((failed + ${failures:-1}))
    echo "---- $name failed in one process (seed $seed), exit $status:"
    cat "$log"
  fi
done
echo "shuffled: $passed passed, $failed failed"
[ "$failed" -eq 0 ]

# The readers of outside data under libFuzzer and the sanitizers (build-fuzz/, clang 14): every seed
# and regression input, then a short run of every target (tools/fuzz), whose tree builds only the
# layers the targets read through. 5 s per target: the CI has 2 cores and 45 minutes for all of
# this script.
step "the fuzz targets"
"$root/tools/fuzz" --ci 5

# Every other source, tests and benchmarks included, still compiles with clang 14: syntax checks of
# what the fuzz tree did not compile (tools/clang-check).
step "the clang check"
"$root/tools/clang-check"
step "done"
