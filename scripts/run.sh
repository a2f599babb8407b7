#!/usr/bin/env bash
# Sets up, builds both configurations (the Windows one with the game program torvale_qev_recomp and
# its European build torvale_qev_recomp_eu), and starts the game program under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
for preset in host windows; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" --parallel "$(nproc)"
done
exec build/windows/wine-run.sh build/windows/torvale_qev_recomp.exe "$@"
