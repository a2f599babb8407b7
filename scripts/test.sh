#!/usr/bin/env bash
# Sets up, builds and runs every test of both configurations: `host` (native, sanitizers) and
# `windows` (cross-compiled, run under Wine). Fails when a build or a test fails.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

jobs=$(nproc)
status=0
for preset in host windows; do
  echo "=== ${preset}: configure and build ==="
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" --parallel "$jobs"
  echo "=== ${preset}: test ==="
  if ! ctest --preset "$preset" --parallel "$jobs"; then
    status=1
  fi
done
# Leave no Wine server running behind the tests.
WINEPREFIX="$PWD/build/windows/wineprefix" wineserver -k 2>/dev/null || true
exit $status
