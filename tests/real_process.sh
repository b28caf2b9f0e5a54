#!/usr/bin/env bash
# The real program on a virtual X server with a window manager: a round played
# with synthetic X input, ended once by QUIT and once by the window manager's
# close request. Each time the process exits with status 0 and leaves nothing
# running.
#
#   real_process.sh PATH/TO/stop-game
set -uo pipefail
. "$(dirname "$0")/x11session.sh"
x11_session "$@"
game=$2

# Centres of the controls, in pixels of the client area.
readonly START="464 296" STOP1="72 208" STOP2="200 210" STOP3="328 208" QUIT="448 32"
readonly LABEL1="89 249 263 31" # inside the result label

verdict_shows() { # the result label gets some text within a few seconds
    for _ in $(seq 50); do
        [ "$(ink_in "$1" $LABEL1)" -gt 0 ] && return 0
        sleep 0.1
    done
    return 1
}

play_round() {
    local window=$1
    # Start has the focus as the window opens: Space presses it.
    xdotool windowactivate --sync "$window" 2>/dev/null || true
    xdotool key --window "$window" space
    sleep 0.3
    check "no verdict before the third STOP" test "$(ink_in "$window" $LABEL1)" -eq 0
    click_at "$window" $STOP1
    click_at "$window" $STOP2
    click_at "$window" $STOP3
    check "a verdict after the third STOP" verdict_shows "$window"
}

ended_cleanly() { # pid, how it was ended
    local pid=$1 how=$2 status
    timeout 10 tail --pid="$pid" -f /dev/null
    wait "$pid"
    status=$?
    check "$how: exit status 0 (was $status)" test "$status" -eq 0
    check "$how: nothing left running" bash -c "! kill -0 $pid 2>/dev/null && ! ps --ppid $$ -o comm= | grep -q stop-game"
}

"$game" &
pid=$!
window=$(game_window)
check "the window appears" test -n "$window"
play_round "$window"
click_at "$window" $QUIT
ended_cleanly "$pid" "QUIT"

"$game" &
pid=$!
window=$(game_window)
check "the window appears again" test -n "$window"
play_round "$window"
wmctrl -i -c "$window"
ended_cleanly "$pid" "close request"

finish
