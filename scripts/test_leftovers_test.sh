#!/usr/bin/env bash
# Checks scripts/test_leftovers.sh, with the build's wine-run.sh and a stand-in `wineserver` on PATH
# that ends nothing (as a server that went away and left its processes): every process of the
# prefixes named is ended and no other; every mount at or below the folders named is unmounted (a
# nested one, one with a blank in its name, a volume mounted twice on one folder) and none elsewhere,
# and each is named on its output. Mounting needs root (CI runs as root).
# Usage: test_leftovers_test.sh <test_leftovers.sh> <wine-run.sh> <scratch directory>
set -u
leftovers=$1 run_script=$2 scratch=$3
if [ "$(id -u)" != 0 ]; then
  echo "FAIL the check mounts volumes, which needs root"
  exit 1
fi
# The mounts of this check's own (at or below <scratch>/<folder>), deepest first, and their end.
mounts_of() {
  awk -v s="$scratch/$1" 'index($5, s) == 1 { print $5 }' /proc/self/mountinfo | sort -r |
    while IFS= read -r point; do printf '%b\n' "$point"; done
}
unmount_all() { mounts_of "" | while IFS= read -r point; do umount -l "$point"; done; }
unmount_all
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

# The mounts: below the folder, a volume with one inside it, one with a blank in its name, one
# mounted twice; one elsewhere.
mkdir -p "$scratch/temp/case/outer" "$scratch/temp/a b" "$scratch/temp/twice"
mount -t tmpfs -o size=64k leftover "$scratch/temp/case/outer"
mkdir -p "$scratch/temp/case/outer/inner"
mount -t tmpfs -o size=64k leftover "$scratch/temp/case/outer/inner"
mount -t tmpfs -o size=64k leftover "$scratch/temp/a b"
mount -t tmpfs -o size=64k leftover "$scratch/temp/twice"
mount -t tmpfs -o size=64k,ro leftover "$scratch/temp/twice"
mount -t tmpfs -o size=64k leftover "$scratch/elsewhere"

PATH="$scratch/bin:$PATH" "$leftovers" "$run_script" "$scratch/temp" \
  --prefixes "$scratch/build/wineprefix" "$scratch/build/wineprefix-shown" "$scratch/build/none" \
  >"$scratch/out" 2>"$scratch/err"
status=$?

below=$(mounts_of temp/ | tr '\n' ' ')
named=$(sort "$scratch/out" | tr '\n' ' ')
want=$(printf '%s\n' "$scratch/temp/a b" "$scratch/temp/case/outer" "$scratch/temp/case/outer/inner" \
         "$scratch/temp/twice" "$scratch/temp/twice" | sort | tr '\n' ' ')
verdict "every mount below the folder is unmounted and named" \
  "$([ "$status" = 0 ] && [ -z "$below" ] && [ "$named" = "$want" ]; echo $?)" \
  "status $status; still mounted: $below; named: $named; $(cat "$scratch/err")"
verdict "a mount elsewhere stays" \
  "$([ -n "$(mounts_of elsewhere)" ]; echo $?)" "it was unmounted"
verdict "every process of the prefixes named is ended" \
  "$(! running "$ours" && ! running "$shown"; echo $?)" \
  "the build prefix's $(running "$ours" && echo runs || echo ended), the other's $(running "$shown" && echo runs || echo ended)"
verdict "a process of another prefix is left alone" "$(running "$neighbour"; echo $?)" "it was ended"

kill "$ours" "$shown" "$neighbour" 2>/dev/null
unmount_all
exit $((failures > 0))
