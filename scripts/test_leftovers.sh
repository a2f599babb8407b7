#!/usr/bin/env bash
# Ends what a test run left behind, so that nothing of it outlives scripts/test.sh, also after a test
# that failed or was stopped at its time limit:
#
#   test_leftovers.sh <wine-run.sh> <folder>... [--prefixes <Wine prefix>...]
#
# Every process of each Wine prefix named (the build's and the display programs') is ended
# (wine-run.sh --stop-server, which ends the prefix's server and also the processes whose server has
# gone); a missing wine-run.sh (a build that did not get that far) ends none. Then everything mounted
# at or below each folder (a test's volume that its case did not unmount: the case was stopped, or
# failed before its end) is unmounted, the deepest first, lazily, so that a mount still in use goes
# too. Each mount point unmounted is written on standard output, one a line; the status is 1 when a
# mount could not be unmounted, or processes of a prefix could not be ended.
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

# The mount points at or below a folder, deepest first, from the table of mounts (its \ooo codes of
# blanks and the like decoded).
mounts_below() {
  local root
  root=$(realpath -m "$1")
  awk -v root="$root" '
    function decode(s,   out, i, c) {
      out = ""
      for (i = 1; i <= length(s); i++) {
        c = substr(s, i, 1)
        if (c == "\\" && substr(s, i + 1, 3) ~ /^[0-7][0-7][0-7]$/) {
          out = out sprintf("%c", (substr(s, i + 1, 1) * 64) + (substr(s, i + 2, 1) * 8) + substr(s, i + 3, 1))
          i += 3
        } else {
          out = out c
        }
      }
      return out
    }
    { point = decode($5); if (point == root || index(point, root "/") == 1) print length(point) "\t" point }
  ' /proc/self/mountinfo | sort -rn | cut -f2-
}

for folder in "${folders[@]}"; do
  [ -d "$folder" ] || continue
  while IFS= read -r point; do
    [ -n "$point" ] || continue
    umount -l "$point" 2>/dev/null && echo "$point"
  done < <(mounts_below "$folder")
  left=$(mounts_below "$folder")
  if [ -n "$left" ]; then
    echo "test_leftovers.sh: still mounted below $folder: $(echo "$left" | tr '\n' ' ')" >&2
    status=1
  fi
done
exit $status
