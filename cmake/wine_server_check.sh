#!/usr/bin/env bash
# Checks that the kernel's file layer leaves Wine's server running while programs start in its
# prefix: the deletion cases of the kernel's test program (whose deletions that the host does not
# carry out at once are judged after their last close) run in three programs side by side, each
# started anew some ten times, in a prefix of the check's own. Wine 8's server crashed on a request
# that the judgement made (the list of every handle of every program) while a program of its prefix
# held no handle yet, as one that is starting does; every program of the prefix then waited for it
# for good. The programs' runs are bounded (a run that waits for a server that has gone never ends);
# each must end with its cases passed, and no server may say it crashed.
# Usage: wine_server_check.sh <wine-run.sh> <runtime_kernel_test.exe> <build's prefix> <scratch>
set -u
run_script=$1 program=$2 template=$3 scratch=$4
export RECOMP_WINEPREFIX="$scratch/prefix" RECOMP_WINE_TEMPLATE="$template"
# What an earlier run left (a volume of a case stopped before its end, the prefix's processes).
leftovers() {
  "$(dirname "$0")/../scripts/test_leftovers.sh" "$run_script" "$scratch" --prefixes "$scratch/prefix"
}
leftovers >/dev/null
rm -rf "$scratch/temp" "$scratch"/run.* "$scratch/status" && mkdir -p "$scratch/temp"
# The prefix (made from the build's) and its server first, as the tests' fixture starts them: the
# first clients of a new prefix, side by side, may race for the server's folder.
"$run_script" --start-server
export RECOMP_TEST_TEMP="Z:${scratch//\//\\}\\temp"
loop() {
  local k=$1 i
  for i in $(seq 10); do
    timeout -k 5 120 "$run_script" "$program" --gtest_brief=1 \
      --gtest_filter='FileConfinementTest.ADeletion*' >"$scratch/run.$k.$i.out" 2>&1
    echo "$? $k.$i" >>"$scratch/status"
  done
}
for k in 1 2 3; do loop "$k" & done
wait
failures=0
while read -r status run; do
  if [ "$status" != 0 ] || ! grep -q '^\[  PASSED  \]' "$scratch/run.$run.out"; then
    echo "FAIL run $run ended with status $status:"
    grep -v '^\s*\[\(FILE\|PATH\)\]\|WARN' "$scratch/run.$run.out" | tail -15
    failures=$((failures + 1))
  fi
done <"$scratch/status"
# A server started by a program writes on that program's error output.
if grep -l "wineserver crashed" "$scratch"/run.*.out; then
  echo "FAIL the prefix's Wine server crashed"
  failures=$((failures + 1))
fi
leftovers >/dev/null
[ "$failures" = 0 ] && echo "ok $(wc -l <"$scratch/status") runs, three at a time, the server kept"
exit $((failures > 0))
