#!/usr/bin/env bash
# Sets up, builds the game program torvale_qev_recomp and its European build torvale_qev_recomp_eu
# (the one it hands European game files to) with what they link, and nothing else, and starts the
# game program under Wine with this script's arguments.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset windows >/dev/null
cmake --build --preset windows --parallel "$(nproc)" --target torvale_qev_recomp torvale_qev_recomp_eu
exec build/windows/wine-run.sh build/windows/torvale_qev_recomp.exe "$@"
