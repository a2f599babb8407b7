#!/usr/bin/env bash
# Checks cmake/host-test-run.sh, the launcher of the host builds' test programs: a program past its
# limit is stopped, with the processes it started, and fails with a line that says which case it
# was in (a real test program, in a case that waits for good) and a note of it for the summary; a
# program that ends keeps its status and leaves no note; a stop of the launcher is handed on to
# the program; nothing is left in the temporary folder.
# Usage: host_test_run_test.sh <host-test-run.sh> <runtime_core_test> <scratch directory>
set -u
launcher=$1 program=$2 scratch=$3
rm -rf "$scratch" && mkdir -p "$scratch/tmp"
export TMPDIR="$scratch/tmp" RECOMP_TEST_RUN_NOTES="$scratch/notes"
failures=0
verdict() {  # verdict <name> <passed: 0 or 1> <what was seen>
  if [ "$2" = 0 ]; then echo "ok $1"; else echo "FAIL $1: $3"; failures=$((failures + 1)); fi
}
runs() { [ -e "/proc/$1" ] && [ "$(awk '/^State:/ { print $2 }' "/proc/$1/status")" != Z ]; }

# A test program in a case that waits until a file that never comes exists.
case_name=TestCaseMarkChild.DISABLED_WaitsUntilLetGo
RECOMP_CASE_MARK_TEST_GO="$scratch/never" "$launcher" 1 "$program" --gtest_brief=1 \
  --gtest_also_run_disabled_tests "--gtest_filter=$case_name" >"$scratch/out" 2>"$scratch/err"
status=$?
verdict "a program past its limit is stopped and says in which case" \
  "$([ "$status" = 124 ] &&
     grep -qx "host-test-run.sh: the program did not end within 1 s; it was stopped in its case $case_name" \
       "$scratch/err" && [ "$(cat "$scratch/notes" 2>/dev/null)" = "stopped 1 in its case $case_name" ]
     echo $?)" \
  "status $status; $(tr '\n' ' ' <"$scratch/err"); notes: $(cat "$scratch/notes" 2>/dev/null)"

# The processes the program started are stopped with it.
"$launcher" 1 sh -c 'sleep 300 & echo $! >"$0"; wait' "$scratch/started" >/dev/null 2>"$scratch/err"
status=$? started=$(cat "$scratch/started" 2>/dev/null)
verdict "what the program started is stopped with it, before its first case" \
  "$([ "$status" = 124 ] && [ -n "$started" ] && ! runs "$started" &&
     grep -q "it was stopped before its first case" "$scratch/err"; echo $?)" \
  "status $status; the process it started $(runs "${started:-0}" && echo runs || echo ended)"
[ -n "$started" ] && kill "$started" 2>/dev/null

# A program that ends within its limit: its status, no note (the last run's went).
"$launcher" 30 sh -c 'exit 3' >/dev/null 2>"$scratch/err"
status=$?
verdict "a program's own status is the launcher's, with no note" \
  "$([ "$status" = 3 ] && [ ! -e "$scratch/notes" ] && [ ! -s "$scratch/err" ]; echo $?)" \
  "status $status; $(cat "$scratch/err"); notes: $(cat "$scratch/notes" 2>/dev/null)"

# A stop of the launcher (CTest's, a Ctrl-C's) reaches the program in its own process group: the
# launcher ends with the program's status of that stop, not at the limit.
"$launcher" 20 sh -c 'echo $$ >"$0"; exec sleep 300' "$scratch/pid" >/dev/null 2>&1 &
run=$!
for _ in $(seq 3000); do [ -s "$scratch/pid" ] && break; sleep 0.01; done
kill -TERM "$run"
wait "$run"
status=$? sleeper=$(cat "$scratch/pid" 2>/dev/null)
verdict "a stop of the launcher is handed on to the program" \
  "$([ "$status" = 143 ] && [ -n "$sleeper" ] && ! runs "$sleeper"; echo $?)" \
  "status $status; the program $(runs "${sleeper:-0}" && echo runs || echo ended)"
[ -n "$sleeper" ] && kill "$sleeper" 2>/dev/null

left=$(ls -A "$scratch/tmp")
verdict "nothing is left in the temporary folder" "$([ -z "$left" ]; echo $?)" "$left"
rm -rf "$scratch"
exit $((failures > 0))
