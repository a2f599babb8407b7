#!/usr/bin/env bash
# Runs a host test program within a time limit (CTest's entries of the host builds run through it):
#
#   host-test-run.sh <seconds> <program> [argument...]
#
# A program still running after <seconds> is stopped with the processes it started (asked first,
# killed ten seconds later), and fails with the line "host-test-run.sh: the program did not end
# within N s; it was stopped" and where it was: a test program notes the case it runs in the file
# RECOMP_TEST_CASE_FILE names (runtime/core/testing/test_case_mark.h). recomp_test gives it its
# test's limit less a margin: CTest's own stop at the limit says nothing of where the program was,
# and --gtest_brief=1 writes no line for a case that passes. The program's exit status is the
# script's (124 when it was stopped).
set -u
limit=$1
shift
. "$(dirname "$0")/test-run-notes.sh"
test_run_notes_begin
mark=$(mktemp)
trap 'rm -f "$mark"' EXIT
# The program runs in a process group of timeout's (so the processes it starts are stopped with
# it), which a Ctrl-C at the terminal does not reach: a stop of this script is handed on.
RECOMP_TEST_CASE_FILE=$mark timeout -k 10 "$limit" "$@" &
program=$!
trap 'kill -TERM "$program" 2>/dev/null' INT TERM
while :; do
  wait "$program" 2>/dev/null
  status=$?
  # A wait cut short by a signal handed on ends with a status above 128 while the program runs.
  kill -0 "$program" 2>/dev/null || break
done
# timeout ends with 124 when it stopped the program, with 137 when it had to kill it.
if [ "$status" = 124 ] || { [ "$status" = 137 ] && [ "$SECONDS" -ge "$limit" ]; }; then
  where=$(test_case_where "$mark")
  echo "host-test-run.sh: the program did not end within $limit s; it was stopped $where" >&2
  test_run_note stopped "$limit $where"
  exit 124
fi
exit "$status"
