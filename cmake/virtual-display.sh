#!/usr/bin/env bash
# Runs a command on a virtual X display of its own and ends the display after it:
#
#   virtual-display.sh <Xvfb> <command...>
#
# The X server picks a free display number itself and writes it once it accepts connections
# (-displayfd), so programs started side by side never race for one number. (xvfb-run -a looks for
# a free number by its lock file before it starts the server; two runs at once may take the same
# one, and the loser may run its command on a display whose server has gone or belongs to the
# other run.) The command's exit status is the script's.
set -u
xvfb=$1
shift
dir=$(mktemp -d)
mkfifo "$dir/number"
"$xvfb" -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$dir/number" 2>"$dir/log" &
server=$!
cleanup() {
  kill "$server" 2>/dev/null
  wait "$server" 2>/dev/null
  rm -rf "$dir"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
# The read ends when the server writes its number, or with nothing when it ends without one.
number=
read -r number <"$dir/number" || true
if [ -z "$number" ]; then
  echo "virtual-display.sh: the X server did not start:" >&2
  cat "$dir/log" >&2
  exit 1
fi
DISPLAY=":$number" "$@"
