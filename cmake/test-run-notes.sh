# shellcheck shell=bash
# What the launchers of the test programs (wine-run.sh under Wine, host-test-run.sh on the host)
# share, sourced by both:
#
# - where a program they stopped at its time limit was, from its note of the case it ran
#   (runtime/core/testing/test_case_mark.h, in the file RECOMP_TEST_CASE_FILE names);
# - their notes of a run, for the summary of scripts/test.sh (scripts/test_summary.py), in the file
#   RECOMP_TEST_RUN_NOTES names (recomp_test gives each test entry one in test-results/): a line
#   "again <why>" for each time the program was run again, "lost <why>" for a loss of Wine's server
#   that was not run again, "stopped <seconds> <where>" for a stop at the limit. None without the
#   variable.

# test_case_where <file of the note>: where the program was, as the words after "it was stopped".
test_case_where() {
  local note
  note=$(cat "$1" 2>/dev/null)
  case "$note" in
    "running "*) echo "in its case ${note#running }" ;;
    "ended "*) echo "after its case ${note#ended }, before the next" ;;
    done) echo "after its cases had all run and its summary was written: it did not end" ;;
    *) echo "before its first case" ;;
  esac
}

# test_run_notes_begin: the notes of an earlier run of the entry go.
test_run_notes_begin() {
  [ -n "${RECOMP_TEST_RUN_NOTES:-}" ] || return 0
  mkdir -p "$(dirname "$RECOMP_TEST_RUN_NOTES")" && rm -f "$RECOMP_TEST_RUN_NOTES"
}

# test_run_note <kind> <text>: a line of the notes.
test_run_note() {
  [ -n "${RECOMP_TEST_RUN_NOTES:-}" ] || return 0
  printf '%s %s\n' "$1" "$2" >>"$RECOMP_TEST_RUN_NOTES"
}
