#!/usr/bin/env bash
# Checks scripts/test_leftovers.sh, with the build's wine-run.sh and a stand-in `wineserver` on PATH
# that ends nothing (as a server that went away and left its processes): every process of the
# prefixes named is ended and no other; every mount below the folders named is unmounted (a nested
# one, names with a blank, a backslash, a tab or bytes of no character, a name that holds a line end
# and the path of another mount, a volume mounted twice on one folder) and named on the output, and
# none elsewhere: not the folder itself, which is a volume of its own, nor the mount whose path a
# name held. Mounting needs root (CI runs as root); the mounts are made in a mount namespace of the
# check's own, private, so that no other mount can be touched, and all go with it.
# Usage: test_leftovers_test.sh <test_leftovers.sh> <wine-run.sh> <scratch directory>
set -u
leftovers=$1 run_script=$2 scratch=$3
if [ "$(id -u)" != 0 ]; then
  echo "FAIL the check mounts volumes, which needs root"
  exit 1
fi
if [ "${TEST_LEFTOVERS_OWN_MOUNTS:-}" != 1 ]; then
  exec unshare --mount --propagation private env TEST_LEFTOVERS_OWN_MOUNTS=1 "$0" "$@"
fi
rm -rf "$scratch" && mkdir -p "$scratch/bin" "$scratch/temp" "$scratch/elsewhere" \
  "$scratch/build/wineprefix" "$scratch/build/wineprefix-shown" "$scratch/other"
printf '#!/bin/sh\nexit 0\n' >"$scratch/bin/wineserver"
chmod +x "$scratch/bin/wineserver"
failures=0
verdict() {  # verdict <name> <passed: 0 or 1> <what was seen>
  if [ "$2" = 0 ]; then echo "ok $1"; else echo "FAIL $1: $3"; failures=$((failures + 1)); fi
}

# The processes: one of each prefix named, one of another prefix; not children of this script, as
# Wine's processes are not the caller's.
start() { WINEPREFIX="$1" sh -c 'sleep 300 </dev/null >/dev/null 2>&1 & echo $!'; }
ours=$(start "$scratch/build/wineprefix") shown=$(start "$scratch/build/wineprefix-shown")
neighbour=$(start "$scratch/other")
running() { [ -e "/proc/$1" ] && [ "$(awk '/^State:/ { print $2 }' "/proc/$1/status")" != Z ]; }
# Started: each runs sleep, with its prefix in its environment.
for _ in $(seq 500); do
  grep -qzx "WINEPREFIX=$scratch/other" /proc/$neighbour/environ 2>/dev/null &&
    grep -qzx "WINEPREFIX=$scratch/build/wineprefix" /proc/$ours/environ 2>/dev/null &&
    grep -qzx "WINEPREFIX=$scratch/build/wineprefix-shown" /proc/$shown/environ 2>/dev/null && break
  sleep 0.01
done

# The mounts: the folder a volume of its own; below it a volume with one inside it, names of every
# kind, one mounted twice; one elsewhere, whose path a name below the folder holds after a line end.
volume() { mount -t tmpfs -o "size=64k${2:+,$2}" leftover "$1"; }
volume "$scratch/temp"
odd="$scratch/temp/"$'b\\a\tz\xff'
lines="$scratch/temp/x"$'\n'"$scratch/elsewhere"
mkdir -p "$scratch/temp/case/outer" "$scratch/temp/a b" "$scratch/temp/twice" "$odd" "$lines"
volume "$scratch/temp/case/outer"
mkdir -p "$scratch/temp/case/outer/inner"
volume "$scratch/temp/case/outer/inner"
volume "$scratch/temp/a b"
volume "$scratch/temp/twice"
volume "$scratch/temp/twice" ro
volume "$odd"
volume "$lines"
volume "$scratch/elsewhere"

PATH="$scratch/bin:$PATH" "$leftovers" "$run_script" "$scratch/temp" \
  --prefixes "$scratch/build/wineprefix" "$scratch/build/wineprefix-shown" "$scratch/build/none" \
  >"$scratch/out" 2>"$scratch/err"
status=$?

# The mount points of the table as it writes them: at a path, or below it.
mounted_at() { awk -v p="$1" '$5 == p' /proc/self/mountinfo; }
mounted_below() { awk -v p="$1/" 'index($5, p) == 1 { print $5 }' /proc/self/mountinfo; }
below=$(mounted_below "$scratch/temp" | tr '\n' ' ')
named=$(sort "$scratch/out" | tr '\n' ' ')
want=$(printf '%s\n' "$scratch/temp/a\\040b" "$scratch/temp/case/outer" \
         "$scratch/temp/case/outer/inner" "$scratch/temp/twice" "$scratch/temp/twice" \
         "$scratch/temp/b\\134a\\011z"$'\xff' "$scratch/temp/x\\012$scratch/elsewhere" |
       sort | tr '\n' ' ')
verdict "every mount below the folder is unmounted and named" \
  "$([ "$status" = 0 ] && [ -z "$below" ] && [ "$named" = "$want" ]; echo $?)" \
  "status $status; still mounted: $below; named: $named; expected: $want; $(cat "$scratch/err")"
verdict "the folder's own volume stays" \
  "$([ -n "$(mounted_at "$scratch/temp")" ] && [ -d "$scratch/temp/case" ]; echo $?)" "it was unmounted"
verdict "a mount elsewhere stays, also where a name below the folder holds its path" \
  "$([ -n "$(mounted_at "$scratch/elsewhere")" ]; echo $?)" "it was unmounted"
verdict "every process of the prefixes named is ended" \
  "$(! running "$ours" && ! running "$shown"; echo $?)" \
  "the build prefix's $(running "$ours" && echo runs || echo ended), the other's $(running "$shown" && echo runs || echo ended)"
verdict "a process of another prefix is left alone" "$(running "$neighbour"; echo $?)" "it was ended"

kill "$ours" "$shown" "$neighbour" 2>/dev/null
# The mounts go with the check's namespace; the folders they were on go now.
umount -l "$scratch/elsewhere" "$scratch/temp" 2>/dev/null
rm -rf "$scratch"
exit $((failures > 0))
