#!/usr/bin/env bash
# Sets up and builds the three programs a player gets, the launcher torvale_launcher and the game
# program torvale_qev_recomp with its European build torvale_qev_recomp_eu, with what they link and
# nothing else; they land side by side in build/windows. Then, under Wine: with the game files
# installed there (build/windows/game_files/default.xbe, or a folder named by RECOMP_GAME_DIR) it
# starts the game program with this script's arguments; without them it starts the launcher, whose
# Play offers to install them and then starts the game. Either runs in build/windows, as Play starts
# the game (in the game program's folder): what a program writes into its current folder, the
# kernel log xbox_kernel.log among it, lands there, and the checkout stays as it was.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset windows >/dev/null
cmake --build --preset windows --parallel "$(nproc)" \
  --target torvale_launcher torvale_qev_recomp torvale_qev_recomp_eu
folder=build/windows
# Windows (and Wine) find the file whatever the case of its name.
installed=$(find "$folder" -maxdepth 2 -ipath "$folder/game_files/default.xbe" -type f 2>/dev/null || true)
if [ -n "${RECOMP_GAME_DIR:-}" ] || [ -n "$installed" ]; then
  # A folder named relative to the checkout, as the game found it from there, is named as such from
  # the program's folder too (a Unix path, a Windows path with a drive or a share stays as it is).
  case "${RECOMP_GAME_DIR:-}" in
    "" | /* | [A-Za-z]:* | \\*) ;;
    *) export RECOMP_GAME_DIR="$PWD/$RECOMP_GAME_DIR" ;;
  esac
  cd "$folder"
  exec ./wine-run.sh ./torvale_qev_recomp.exe "$@"
fi
if [ $# -gt 0 ]; then
  echo "run.sh: the game files are not installed yet; starting the launcher (the arguments are the game's)" >&2
fi
cd "$folder"
exec ./wine-run.sh ./torvale_launcher.exe
