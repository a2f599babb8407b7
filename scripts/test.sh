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
# They also get a temporary folder of their own, which must be empty at the end: every test
# removes what it made there (a file left behind, or one under a fixed name, meets the same file
# of another run at the same time). The host's tests find it in TMPDIR. The Windows tests find it
# in RECOMP_TEST_TEMP, as a path of Wine's drive Z:, which every Windows test program makes its TMP
# and TEMP (Wine takes those from its prefix's registry, not from the environment, so the prefix's
# own temporary folder would be shared by every run in the build). Wine's TMPDIR is wine-run.sh's
# (/tmp): its server's folder is there, and the clients find their server by it. The one thing
# spared are the files in which the test framework catches a death test's standard error on Windows
# (gte*.tmp): under Wine the file is now and then still held when the framework removes it after
# the child ended, and it stays.
test_temp=$(mktemp -d)
# Nothing of the run outlives it, also when a test failed or was stopped, or the run itself was
# stopped: no process of the build's Wine prefixes (the build's, the display programs', those of
# the checks: every folder below the build's with a registry), no volume a test mounted below its
# folders (scripts/test_leftovers.sh; not the folders themselves: the build folder may be a volume of
# its own).
leftovers() {
  local prefixes=() registry
  for registry in "$PWD"/build/windows/*/system.reg "$PWD"/build/windows/*/*/system.reg; do
    [ -f "$registry" ] && prefixes+=("${registry%/system.reg}")
  done
  scripts/test_leftovers.sh "$PWD/build/windows/wine-run.sh" "$test_home" "$test_temp" "$PWD/build" \
    --prefixes "${prefixes[@]}"
}
trap 'leftovers >/dev/null 2>&1; rm -rf "$test_home" "$test_temp"' EXIT
trap 'exit 130' INT TERM
# Nor does anything of an earlier run that was stopped before its end meet this one.
leftovers >/dev/null 2>&1 || true
# Adds a line to the summary and fails the run when the folder holds anything but files whose
# names match `spared` (a pattern of find's -name; none when not given).
check_left_empty() {
  local folder=$1 what=$2 spared=${3:-} written
  written=$(cd "$folder" && find . -mindepth 1 -maxdepth 3 ${spared:+-not -name "$spared"} | sort |
              head -20 | tr '\n' ' ' || true)
  if [ -n "$written" ]; then
    summary+=("the tests $what: $written")
    status=1
  fi
}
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
  if [ "$preset" = windows ]; then
    temp_env=(RECOMP_TEST_TEMP="Z:${test_temp//\//\\}")
  else
    temp_env=(TMPDIR="$test_temp")
  fi
  HOME="$test_home" env "${temp_env[@]}" ctest --preset "$preset" --parallel "$test_jobs" \
    --output-junit "$build_dir/ctest-results.xml" || true
  tested=$(date +%s.%N)
  if ! line=$(python3 scripts/test_summary.py "$preset" "$build_dir" \
                "$(echo "$built - $start" | bc)" "$(echo "$tested - $built" | bc)"); then
    status=1
  fi
  summary+=("$line")
done
# A volume still mounted is a test's that did not end its case (the mount point, left in the
# temporary folder, fails the check below as well).
leftovers_status=0
unmounted=$(leftovers) || leftovers_status=$?
if [ -n "$unmounted" ]; then
  summary+=("the tests left mounted: $(echo "$unmounted" | tr '\n' ' ')")
  status=1
fi
if [ "$leftovers_status" != 0 ]; then
  summary+=("what the tests left could not all be ended (see above)")
  status=1
fi
check_left_empty "$test_home" "wrote into the home folder"
check_left_empty "$test_temp" "left files in their temporary folder" "gte*.tmp"
echo "=== summary ==="
printf '%s\n' "${summary[@]}"
exit $status
