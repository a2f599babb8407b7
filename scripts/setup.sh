#!/usr/bin/env bash
# Installs what the build needs (Debian packages), only when something is missing.
set -euo pipefail

packages=(
  cmake ninja-build g++ g++-mingw-w64-x86-64-posix mingw-w64-tools
  wine wine64 xvfb xdotool googletest libgtest-dev libbenchmark-dev python3 ccache bc lld
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}"
fi
