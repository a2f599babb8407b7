#!/usr/bin/env bash
# Checks wine-run.sh with a stand-in `wine` on PATH: a run whose Wine client lost its server, or
# whose prefix's server went while it ran, or that failed without writing anything, is run again;
# a program's own failure is not, nor a run whose output showed a failed case before the loss; a
# client that keeps failing gives up; each run again, and each loss not run again, is noted for the
# summary; a program past its limit is stopped with a line that says which case it was in; a prefix
# is made from a template; Wine's home is the build's, its temporary folder the same whatever the
# caller's; Wine gets no descriptor of the caller's but the standard streams; the server's stop ends
# every process of the prefix, also one whose server has gone, and no process of another prefix nor
# of another user than the prefix's owner; a prefix names no debugger for a process that faults.
# Usage: wine_run_test.sh <wine-run.sh> <scratch directory>
set -u
run_script=$1 scratch=$2
rm -rf "$scratch" && mkdir -p "$scratch/bin" "$scratch/prefix"
touch "$scratch/prefix/system.reg"
cat >"$scratch/bin/wine" <<'FAKE'
#!/usr/bin/env bash
# Each line of $SCRIPT is one run's behaviour: "lost" (client error, exit 1), "fail" (exit 3),
# "silent" (exit 5, no output at all), "quiet" (exit 0, no output), "ok".
n=$(( $(cat "$COUNT" 2>/dev/null || echo 0) + 1 )); echo $n >"$COUNT"
[ -n "${ARGLOG:-}" ] && printf '%s\n' "$*" >>"$ARGLOG"
[ -n "${ENVLOG:-}" ] && printf '%s\n' "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" \
  "$XDG_STATE_HOME" >"$ENVLOG" && printf '%s\n' "${TMPDIR:-unset}" >"$ENVLOG.tmpdir"
case "$(sed -n "${n}p" "$SCRIPT")" in
  lost) echo "wine client error:0: recvmsg: Connection reset by peer" >&2; exit 1 ;;
  fail) echo "a case failed" >&2; exit 3 ;;
  silent) exit 5 ;;
  quiet) exit 0 ;;
  failout) echo "[  FAILED  ] 1 test"; exit 1 ;;
  # A case failed, then the client lost its server.
  failedlost)
    echo "[  FAILED  ] Suite.ACase (3 ms)"
    echo "wine client error:0: recvmsg: Connection reset by peer" >&2; exit 1 ;;
  hang) echo "[ RUN      ] a case that never ends"; exec sleep 30 ;;
  # A test program's note of where it is (runtime/core/testing/test_case_mark_win32.cpp), in the
  # file that wine-run.sh names as a path of drive Z:.
  hangcase|hangdone)
    note="running Suite.TheCaseThatHangs"; [ "$(sed -n "${n}p" "$SCRIPT")" = hangdone ] && note=done
    mark=${RECOMP_TEST_CASE_FILE#Z:}; printf '%s' "$note" >"${mark//\\//}"; exec sleep 30 ;;
  fds) readlink /proc/$$/fd/7 >"$FDLOG"; echo "ran"; exit 0 ;;
  # The prefix's server (a stand-in of that name) crashes a moment after the program started it.
  crash|crashfailed)
    echo "[ RUN      ] a case whose server goes"
    [ "$(sed -n "${n}p" "$SCRIPT")" = crashfailed ] && echo "[  FAILED  ] Suite.ACase (3 ms)"
    "$(dirname "$0")/wineserver64" 300 </dev/null >/dev/null 2>&1 & server=$!
    sleep 2; kill -KILL $server; exec sleep 30 ;;
  *) echo "ran $*"; exit 0 ;;
esac
FAKE
# The server's stand-in ends nothing: as a server that went away and left its processes.
printf '#!/bin/sh\n[ -n "${FDLOG:-}" ] && readlink /proc/$$/fd/7 >"$FDLOG.server"\nexit 0\n' \
  >"$scratch/bin/wineserver"
cp "$(command -v sleep)" "$scratch/bin/wineserver64"
chmod +x "$scratch/bin/wine" "$scratch/bin/wineserver"

failures=0
# check <name> <runs, one per line> <expected status> <expected number of runs> [<expected notes>]
# (the notes for the summary, one a line; none when not given)
check() {
  printf '%s\n' $2 >"$scratch/script"; rm -f "$scratch/count"
  echo "of an earlier run" >"$scratch/notes"
  PATH="$scratch/bin:$PATH" SCRIPT="$scratch/script" COUNT="$scratch/count" RECOMP_WINE_RETRY=1 \
    RECOMP_TEST_RUN_NOTES="$scratch/notes" RECOMP_WINEPREFIX="$scratch/prefix" "$run_script" prog.exe \
    >/dev/null 2>&1
  local status=$? runs notes; runs=$(cat "$scratch/count") notes=$(cat "$scratch/notes" 2>/dev/null)
  if [ "$status" != "$3" ] || [ "$runs" != "$4" ] || [ "$notes" != "${5:-}" ]; then
    echo "FAIL $1: status $status after $runs runs, expected $3 after $4; notes '$notes'," \
      "expected '${5:-}'"
    failures=$((failures + 1))
  else
    echo "ok $1"
  fi
}
lost_note="the Wine client lost its server"
gone_note="the prefix's Wine server ended while the program ran before its first case"
check "passes at once" "ok" 0 1
check "lost server, then passes" "lost ok" 0 2 "again $lost_note"
check "own failure is not rerun" "fail ok" 3 1
check "lost server, then own failure" "lost fail" 3 2 "again $lost_note"
check "gives up after three runs" "lost lost lost ok" 1 3 \
  "$(printf 'again %s\n' "$lost_note" "$lost_note")
lost $lost_note, at the third run"
check "silent failure, then passes" "silent ok" 0 2 \
  "again the program ended with status 5 without writing anything"
check "silent failures, then lost, gives up" "silent lost silent ok" 5 3 \
  "again the program ended with status 5 without writing anything
again $lost_note
lost the program ended with status 5 without writing anything, at the third run"
check "a silent success is not rerun" "quiet ok" 0 1
check "a failure on standard output is not rerun" "failout ok" 1 1
check "the server gone while the program runs, then passes" "crash ok" 0 2 "again $gone_note"
check "a lost client after a failed case is not rerun" "failedlost ok" 1 1 \
  "lost $lost_note, after a case of the program had failed"
check "the server gone after a failed case is not rerun" "crashfailed ok" 137 1 \
  "lost $gone_note, after a case of the program had failed"

# A program still running at its limit is stopped and fails (not run again), what it wrote shown
# with the line that says so.
printf 'hang\nok\n' >"$scratch/script"; rm -f "$scratch/count"
PATH="$scratch/bin:$PATH" SCRIPT="$scratch/script" COUNT="$scratch/count" RECOMP_WINE_RETRY=1 \
  RECOMP_WINE_LIMIT=1 RECOMP_WINEPREFIX="$scratch/prefix" "$run_script" prog.exe \
  >"$scratch/hang.out" 2>"$scratch/hang.err"
status=$?
if [ "$status" = 124 ] && [ "$(cat "$scratch/count")" = 1 ] &&
   grep -q "a case that never ends" "$scratch/hang.out" &&
   grep -q "did not end within 1 s; it was stopped" "$scratch/hang.err"; then
  echo "ok a program past its limit is stopped"
else
  echo "FAIL a program past its limit is stopped: status $status after $(cat "$scratch/count") runs;" \
    "$(cat "$scratch/hang.out" "$scratch/hang.err" | tr '\n' ' ')"
  failures=$((failures + 1))
fi

# The line of a program stopped at its limit says where it was: in which case, or past its last;
# and so does its note for the summary.
for row in "hangcase:in its case Suite.TheCaseThatHangs" \
           "hangdone:after its cases had all run" "hang:before its first case"; do
  printf '%s\n' "${row%%:*}" >"$scratch/script"; rm -f "$scratch/count" "$scratch/notes"
  PATH="$scratch/bin:$PATH" SCRIPT="$scratch/script" COUNT="$scratch/count" RECOMP_WINE_RETRY=1 \
    RECOMP_WINE_LIMIT=1 RECOMP_TEST_RUN_NOTES="$scratch/notes" RECOMP_WINEPREFIX="$scratch/prefix" \
    "$run_script" prog.exe >/dev/null 2>"$scratch/where.err"
  if grep -q "did not end within 1 s; it was stopped ${row#*:}" "$scratch/where.err" &&
     grep -q "^stopped 1 ${row#*:}" "$scratch/notes" 2>/dev/null; then
    echo "ok a program stopped ${row#*:} says so"
  else
    echo "FAIL a program stopped ${row#*:} says so: $(tr '\n' ' ' <"$scratch/where.err");" \
      "notes: $(cat "$scratch/notes" 2>/dev/null)"
    failures=$((failures + 1))
  fi
done

# Wine and its server get the standard streams of the caller's descriptors, no other: a descriptor
# left open for children (CTest's log, a caller's lock) would be held by Wine's processes, which
# outlive the program.
printf 'fds\n' >"$scratch/script"; rm -f "$scratch/count" "$scratch/fds" "$scratch/fds.server"
PATH="$scratch/bin:$PATH" SCRIPT="$scratch/script" COUNT="$scratch/count" FDLOG="$scratch/fds" \
  RECOMP_WINEPREFIX="$scratch/prefix" "$run_script" prog.exe >/dev/null 2>&1 7>"$scratch/held"
PATH="$scratch/bin:$PATH" FDLOG="$scratch/fds" RECOMP_WINEPREFIX="$scratch/prefix" \
  "$run_script" --start-server >/dev/null 2>&1 7>"$scratch/held"
got="$(cat "$scratch/fds" 2>/dev/null)$(cat "$scratch/fds.server" 2>/dev/null)"
if [ -f "$scratch/fds" ] && [ -f "$scratch/fds.server" ] && [ -z "$got" ]; then
  echo "ok Wine gets only the standard streams"
else
  echo "FAIL Wine gets only the standard streams: the caller's descriptor 7 reached them: $got"
  failures=$((failures + 1))
fi

# The server's stop ends whatever still runs in the prefix, also where the server has gone (its
# stand-in ends nothing), and leaves the processes of another prefix alone, and those of another
# user than the prefix's owner that name it (only root can start one: CI runs as root).
mkdir -p "$scratch/other"
# Not children of this script, as Wine's processes are not the caller's.
orphan=$(WINEPREFIX="$scratch/prefix" sh -c 'sleep 300 </dev/null >/dev/null 2>&1 & echo $!')
neighbour=$(WINEPREFIX="$scratch/other" sh -c 'sleep 300 </dev/null >/dev/null 2>&1 & echo $!')
stranger=
if [ "$(id -u)" = 0 ]; then
  stranger=$(WINEPREFIX="$scratch/prefix" setpriv --reuid=65534 --regid=65534 --clear-groups \
               sh -c 'sleep 300 </dev/null >/dev/null 2>&1 & echo $!')
fi
# Started: each runs sleep, with its prefix in its environment.
for _ in $(seq 500); do
  grep -qzx "WINEPREFIX=$scratch/other" /proc/$neighbour/environ 2>/dev/null &&
    grep -qzx "WINEPREFIX=$scratch/prefix" /proc/$orphan/environ 2>/dev/null &&
    { [ -z "$stranger" ] || grep -qzx "WINEPREFIX=$scratch/prefix" /proc/$stranger/environ; } \
      2>/dev/null && break
  sleep 0.01
done
PATH="$scratch/bin:$PATH" RECOMP_WINEPREFIX="$scratch/prefix" "$run_script" --stop-server \
  >/dev/null 2>&1
stop_status=$?
running() { [ -e "/proc/$1" ] && [ "$(awk '/^State:/ { print $2 }' "/proc/$1/status")" != Z ]; }
if [ "$stop_status" = 0 ] && ! running $orphan && running $neighbour &&
   { [ -z "$stranger" ] || running "$stranger"; }; then
  echo "ok the server's stop ends every process of the prefix and no other"
else
  echo "FAIL the server's stop ends every process of the prefix and no other: status $stop_status;" \
    "the prefix's process $(running $orphan && echo runs || echo ended)," \
    "the other prefix's $(running $neighbour && echo runs || echo ended)," \
    "another user's that names the prefix ${stranger:+$(running "$stranger" && echo runs || echo ended)}"
  failures=$((failures + 1))
fi
[ -z "$stranger" ] && echo "(not root: no process of another user was started)"
kill $orphan $neighbour $stranger 2>/dev/null

# A prefix of its own made from a template: the template's files linked, its registry copied, and
# no wineboot (the stand-in counts every start of `wine`).
template="$scratch/template" fresh="$scratch/fresh"
mkdir -p "$template/drive_c/windows" "$template/dosdevices"
echo dll >"$template/drive_c/windows/a.dll"
echo reg >"$template/system.reg"; echo reg >"$template/user.reg"; echo 1 >"$template/.update-timestamp"
printf 'ok\n' >"$scratch/script"; rm -f "$scratch/count" && rm -rf "$fresh"
PATH="$scratch/bin:$PATH" SCRIPT="$scratch/script" COUNT="$scratch/count" RECOMP_WINE_RETRY=1 \
  RECOMP_WINEPREFIX="$fresh" RECOMP_WINE_TEMPLATE="$template" "$run_script" prog.exe >/dev/null 2>&1
if [ "$(cat "$scratch/count")" = 1 ] && [ -f "$fresh/system.reg" ] && [ -f "$fresh/user.reg" ] &&
   [ -f "$fresh/.update-timestamp" ] &&
   [ "$(stat -c %i "$fresh/drive_c/windows/a.dll")" = "$(stat -c %i "$template/drive_c/windows/a.dll")" ] &&
   [ "$(stat -c %i "$fresh/system.reg")" != "$(stat -c %i "$template/system.reg")" ]; then
  echo "ok a prefix made from the template"
else
  echo "FAIL a prefix made from the template: $(cat "$scratch/count") runs; $(ls -A "$fresh" | tr '\n' ' ')"
  failures=$((failures + 1))
fi
# A prefix that names Wine's debugger, winedbg, for a process that faults (every prefix Wine made,
# and so one made before) is set to name none at its first run, before the program starts; one that
# names none already runs the program alone.
debugger="$scratch/debugger"
mkdir -p "$debugger"
printf '%s\n' '[Software\\Microsoft\\Windows NT\\CurrentVersion\\AeDebug] 1' '"Auto"="1"' \
  '"Debugger"="winedbg --auto %ld %ld"' >"$debugger/system.reg"
for named in winedbg none; do
  [ "$named" = none ] && sed -i 's/^"Debugger"=.*/"Debugger"=""/' "$debugger/system.reg"
  printf 'ok\nok\n' >"$scratch/script"; rm -f "$scratch/count" "$scratch/args"
  PATH="$scratch/bin:$PATH" SCRIPT="$scratch/script" COUNT="$scratch/count" ARGLOG="$scratch/args" \
    RECOMP_WINEPREFIX="$debugger" "$run_script" prog.exe >/dev/null 2>&1
  want='prog.exe'
  [ "$named" = winedbg ] && want='reg add HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug /v Debugger /t REG_SZ /d  /f|prog.exe'
  got=$(tr '\n' '|' <"$scratch/args" 2>/dev/null | sed 's/|$//')
  if [ "$got" = "$want" ]; then
    echo "ok a prefix whose debugger is $named starts with none"
  else
    echo "FAIL a prefix whose debugger is $named starts with none: Wine was started with '$got'," \
      "expected '$want'"
    failures=$((failures + 1))
  fi
done
# Wine's files outside the prefix (its XDG folders, the shell folders a new prefix links to HOME)
# go to the build's own home beside the script, whatever the caller's HOME and XDG folders are.
build_home="$(cd "$(dirname "$run_script")" && pwd)/wine-home"
printf 'ok\n' >"$scratch/script"; rm -f "$scratch/count" "$scratch/env"
PATH="$scratch/bin:$PATH" SCRIPT="$scratch/script" COUNT="$scratch/count" ENVLOG="$scratch/env" \
  HOME="$scratch/user" XDG_CONFIG_HOME="$scratch/user/.config" XDG_DATA_HOME="$scratch/user/data" \
  XDG_CACHE_HOME="$scratch/user/cache" XDG_STATE_HOME="$scratch/user/state" \
  RECOMP_WINEPREFIX="$scratch/prefix" "$run_script" prog.exe >/dev/null 2>&1
want="$build_home $build_home/.config $build_home/.local/share $build_home/.cache $build_home/.local/state"
got=$(tr '\n' ' ' <"$scratch/env" 2>/dev/null | sed 's/ $//')
if [ "$got" = "$want" ] && [ -d "$build_home" ]; then
  echo "ok Wine's home is the build's"
else
  echo "FAIL Wine's home is the build's: HOME and XDG folders '$got', expected '$want'"
  failures=$((failures + 1))
fi
# Wine finds a prefix's server in a folder below TMPDIR: every run gets the same one, whatever the
# caller's, or a run with another would start a second server for the prefix.
for caller_tmp in "$scratch/user/tmp" unset; do
  rm -f "$scratch/env.tmpdir"
  if [ "$caller_tmp" = unset ]; then unset_tmp=(-u TMPDIR); else unset_tmp=(TMPDIR="$caller_tmp"); fi
  env "${unset_tmp[@]}" PATH="$scratch/bin:$PATH" SCRIPT="$scratch/script" COUNT="$scratch/count" \
    ENVLOG="$scratch/env" RECOMP_WINEPREFIX="$scratch/prefix" "$run_script" prog.exe >/dev/null 2>&1
  got=$(cat "$scratch/env.tmpdir" 2>/dev/null)
  if [ "$got" = /tmp ]; then
    echo "ok Wine's temporary folder is /tmp for a caller's TMPDIR $caller_tmp"
  else
    echo "FAIL Wine's temporary folder is /tmp for a caller's TMPDIR $caller_tmp: it was '$got'"
    failures=$((failures + 1))
  fi
done
exit $((failures > 0))
