#!/usr/bin/env bash
# The real program on a virtual X server with a window manager: a round played
# with synthetic X input, ended once by QUIT and once by the window manager's
# close request. Each time the process exits with status 0 and leaves nothing
# running.
#
#   real_process.sh PATH/TO/stop-game
set -uo pipefail
. "$(dirname "$0")/sessions.sh"
. "$(dirname "$0")/game.sh"
begin_x11_test "$@"

play_and_end "$game" QUIT
play_and_end "$game" "close request"

finish
