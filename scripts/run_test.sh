#!/usr/bin/env bash
# Checks scripts/run.sh in a copy of its tree whose set-up, `cmake` and wine-run.sh are stand-ins
# that record how they were called: it builds the three programs, and starts the launcher when no
# game files are installed beside them, the game program with the script's arguments otherwise,
# each in the programs' folder, so that what they write into their current folder (the stand-in
# writes xbox_kernel.log there, as the game program does) leaves the checkout as it was.
# Usage: run_test.sh <run.sh> <scratch directory>
set -u
run_script=$1 scratch=$2
rm -rf "$scratch" && mkdir -p "$scratch/bin" "$scratch/tree/scripts" "$scratch/tree/build/windows"
tree=$scratch/tree
cp "$run_script" "$tree/scripts/run.sh"
printf '#!/bin/sh\nexit 0\n' >"$tree/scripts/setup.sh"
printf '#!/bin/sh\necho "cmake $*" >>"%s/calls"\n' "$scratch" >"$scratch/bin/cmake"
# The folder it runs in (within the tree), each argument in brackets, so that one with a blank is
# told from two, and the game folder the environment names, when it names one.
cat >"$tree/build/windows/wine-run.sh" <<EOF
#!/bin/sh
{ printf 'started in %s' "\${PWD#$tree/}"; printf ' [%s]' "\$@"
  [ -n "\${RECOMP_GAME_DIR:-}" ] && printf ' RECOMP_GAME_DIR=[%s]' "\$RECOMP_GAME_DIR"; echo; } >>"$scratch/calls"
: >xbox_kernel.log
EOF
chmod +x "$tree/scripts/run.sh" "$tree/scripts/setup.sh" "$scratch/bin/cmake" \
  "$tree/build/windows/wine-run.sh"

build="cmake --build --preset windows --parallel $(nproc) --target torvale_launcher torvale_qev_recomp torvale_qev_recomp_eu"
failures=0
# check <name> <game files to make, or -> <RECOMP_GAME_DIR, or -unset> <expected start> [args...]
check() {
  local name=$1 files=$2 game_dir=$3 want=$4
  shift 4
  rm -rf "$tree/build/windows/game_files" "$scratch/calls"
  if [ "$files" != - ]; then
    mkdir -p "$tree/build/windows/game_files"
    for f in $files; do touch "$tree/build/windows/game_files/$f"; done
  fi
  if [ "$game_dir" = -unset ]; then
    (unset RECOMP_GAME_DIR; PATH="$scratch/bin:$PATH" "$tree/scripts/run.sh" "$@" >/dev/null 2>&1)
  else
    RECOMP_GAME_DIR=$game_dir PATH="$scratch/bin:$PATH" "$tree/scripts/run.sh" "$@" >/dev/null 2>&1
  fi
  local calls; calls=$(cat "$scratch/calls" 2>/dev/null)
  local expected
  expected=$(printf '%s\n' "cmake --preset windows" "$build" "started in build/windows $want")
  if [ "$calls" != "$expected" ]; then
    echo "FAIL $name:"; echo "$calls" | sed 's/^/  got:  /'; echo "$expected" | sed 's/^/  want: /'
    failures=$((failures + 1))
  elif [ -e "$tree/xbox_kernel.log" ]; then
    echo "FAIL $name: the program's xbox_kernel.log is in the checkout"
    failures=$((failures + 1))
  else
    echo "ok $name"
  fi
  rm -f "$tree/xbox_kernel.log" "$tree/build/windows/xbox_kernel.log"
}
launcher="[./torvale_launcher.exe]" game="[./torvale_qev_recomp.exe]"
check "no game files: the launcher" - -unset "$launcher"
check "the arguments do not go to the launcher" - -unset "$launcher" -x
check "a game folder without default.xbe: the launcher" "other.bin" -unset "$launcher"
check "installed: the game with the arguments" "default.xbe" -unset \
  "$game [-window] [two words]" -window "two words"
check "installed under another case: the game" "DEFAULT.XBE" -unset "$game"
check "RECOMP_GAME_DIR names the files: the game" - "C:\\games" "$game RECOMP_GAME_DIR=[C:\\games]"
check "a Unix path in RECOMP_GAME_DIR stays" - "/srv/games" "$game RECOMP_GAME_DIR=[/srv/games]"
check "a folder relative to the checkout is named from the programs' folder" - "my games" \
  "$game RECOMP_GAME_DIR=[$tree/my games]"
check "an empty RECOMP_GAME_DIR counts as unset" - "" "$launcher"
[ "$failures" -eq 0 ]
