#!/usr/bin/env bash
# A Debian package of the game, installed with apt as a user installs it, and
# opened from where it was installed on a virtual X server with a window
# manager: the window is seen, titled STOP, at 511 x 416, and QUIT ends it
# with status 0. tools/debian13 runs it on Debian 13 with the package built on
# Debian 12. It installs the package, so it runs as root on a machine of its own.
#
#   installed_package.sh PACKAGE.deb
set -uo pipefail
. "$(dirname "$0")/sessions.sh"
session_begin "$@"
package=$(realpath "$1")

DEBIAN_FRONTEND=noninteractive apt-get install -y -q "$package" >"$XDG_RUNTIME_DIR/apt.log" 2>&1
status=$?
[ "$status" -eq 0 ] || cat "$XDG_RUNTIME_DIR/apt.log"
check "apt installs $(basename "$package") with what it depends on" test "$status" -eq 0
game=$(dpkg -L stop-game 2>/dev/null | grep -m1 '/games/stop-game$')
check "the game is installed (${game:-nothing found})" test -x "$game"

start_x11 || exit 1
"$game" &
pid=$!
kill_on_exit+=("$pid")
window=$(game_window)
check "the window appears" test -n "$window"
check "titled STOP" grep -qx '_NET_WM_NAME(UTF8_STRING) = "STOP"' <<<"$(xprop -id "$window" _NET_WM_NAME)"
size=$(window_size "$window")
check "at 511 x 416 (is $size)" test "$size" = 511x416
end_game "$pid" "$window" QUIT

finish
