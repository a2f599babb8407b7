#!/usr/bin/env bash
# Sets up, builds and runs every test of the configurations: `host` (native, sanitizers),
# `host-tsan` (native, the thread checker over the runtime's tests) and `windows` (cross-compiled,
# run under Wine). Ends with one summary line per configuration (test programs and cases run,
# passed and failed; wall time of build and test) and fails, naming the first failing test, when a
# build or a test fails.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

jobs=$(nproc)
status=0
summary=()
# The tests run with a home of their own that must stay empty: a test, or Wine under one, that
# writes into the user's home fails the run. The builds keep the user's home (the compiler cache).
test_home=$(mktemp -d)
trap 'rm -rf "$test_home"' EXIT
for preset in host host-tsan windows; do
  build_dir="$PWD/build/$preset"
  echo "=== ${preset}: configure and build ==="
  start=$(date +%s.%N)
  cmake --preset "$preset" >/dev/null
  if ! cmake --build --preset "$preset" --parallel "$jobs"; then
    summary+=("${preset}: the build failed (see above)")
    status=1
    break
  fi
  built=$(date +%s.%N)
  echo "=== ${preset}: test ==="
  rm -rf "$build_dir/test-results" "$build_dir/ctest-results.xml"
  # The programs under Wine spend about half their time waiting (on Wine's start-up, the server,
  # the virtual display), so twice as many of them as there are cores keep the cores busy.
  test_jobs=$jobs
  [ "$preset" = windows ] && test_jobs=$((2 * jobs))
  HOME="$test_home" ctest --preset "$preset" --parallel "$test_jobs" \
    --output-junit "$build_dir/ctest-results.xml" || true
  tested=$(date +%s.%N)
  if ! line=$(python3 scripts/test_summary.py "$preset" "$build_dir" \
                "$(echo "$built - $start" | bc)" "$(echo "$tested - $built" | bc)"); then
    status=1
  fi
  summary+=("$line")
done
# Leave no Wine server running behind the tests (the build's prefix and the display programs').
for prefix in "$PWD"/build/windows/wineprefix "$PWD"/build/windows/wineprefix-*; do
  [ -d "$prefix" ] && WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true
done
if [ -n "$(ls -A "$test_home")" ]; then
  written=$(cd "$test_home" && find . -mindepth 1 -maxdepth 3 | sort | head -20 | tr '\n' ' ' || true)
  summary+=("the tests wrote into the home folder: $written")
  status=1
fi
echo "=== summary ==="
printf '%s\n' "${summary[@]}"
exit $status
