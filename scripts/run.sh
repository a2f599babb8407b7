#!/usr/bin/env bash
# Sets up, builds both configurations, and starts the game program when it has been built.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
for preset in host windows; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" --parallel "$(nproc)"
done
game=build/windows/torvale_qev_recomp.exe
if [ -f "$game" ]; then
  exec build/windows/wine-run.sh "$game" "$@"
fi
echo "Built everything that exists. The game program is not part of the build yet."
