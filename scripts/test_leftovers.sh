#!/usr/bin/env bash
# Ends what a test run left behind, so that nothing of it outlives scripts/test.sh, also after a test
# that failed or was stopped at its time limit:
#
#   test_leftovers.sh <wine-run.sh> <folder>... [--prefixes <Wine prefix>...]
#
# Every process of each Wine prefix named (the build's and the display programs') is ended
# (wine-run.sh --stop-server, which ends the prefix's server and also the processes whose server has
# gone); a missing wine-run.sh (a build that did not get that far) ends none. Then everything mounted
# below each folder (a test's volume that its case did not unmount: the case was stopped, or failed
# before its end) is unmounted, the deepest first, lazily, so that a mount still in use goes too
# (scripts/unmount_below.py): a folder that is a volume itself (a build folder on a volume of its
# own) stays, and a mount of any name is unmounted by its own path, no other. Each mount point
# unmounted is written on standard output, one a line, as the table of mounts writes it (a blank as
# \040, a line end as \012); the status is 1 when a mount could not be unmounted, or processes of a
# prefix could not be ended.
set -u
run_script=$1
shift
folders=() prefixes=()
while [ $# -gt 0 ] && [ "$1" != --prefixes ]; do folders+=("$1"); shift; done
[ $# -gt 0 ] && shift
prefixes=("$@")
status=0

for prefix in "${prefixes[@]}"; do
  [ -d "$prefix" ] && [ -x "$run_script" ] || continue
  RECOMP_WINEPREFIX="$prefix" "$run_script" --stop-server </dev/null >/dev/null || status=1
done

# What a test mounted below the folders (not a folder itself, which may be a volume of its own).
python3 "$(dirname "$0")/unmount_below.py" "${folders[@]}" || status=1
exit $status
