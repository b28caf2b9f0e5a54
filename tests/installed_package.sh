#!/usr/bin/env bash
# The game as its Debian package installs it, opened from where it was
# installed on a virtual X server with a window manager: the window is seen,
# titled STOP, at 511 x 416, and QUIT ends it with status 0. The package's
# autopkgtest (debian/tests) runs it against the installed package.
#
#   installed_package.sh /usr/games/stop-game
set -uo pipefail
. "$(dirname "$0")/sessions.sh"
. "$(dirname "$0")/game.sh"
session_begin "$@"
game=$1

check "the game is installed as $game, the package's own" \
    bash -c "dpkg -S '$game' 2>/dev/null | grep -q '^stop-game:'"
check "...and can be run" test -x "$game"

start_x11 || exit 1
"$game" &
pid=$!
kill_on_exit+=("$pid")
window=$(game_window)
check "the window appears" test -n "$window"
check "titled STOP" titled_stop "$window"
size=$(window_size "$window")
check "at $CLIENT_SIZE (is $size)" test "$size" = "$CLIENT_SIZE"
end_game "$pid" "$window" QUIT

finish
