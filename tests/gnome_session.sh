#!/usr/bin/env bash
# The game on GNOME's own compositor, started as it is from a GNOME Wayland
# session: WAYLAND_DISPLAY, DISPLAY for the session's Xwayland, a session bus,
# Qt's Wayland plugin installed, and no QT_QPA_PLATFORM. The window must be the
# one it is under X11: a close box only, a size that cannot change, a round
# that plays, and QUIT or the close box ending it with status 0. A
# QT_QPA_PLATFORM that the user set still wins.
#
#   gnome_session.sh PATH/TO/stop-game
set -uo pipefail
. "$(dirname "$0")/sessions.sh"
. "$(dirname "$0")/game.sh"
session_begin "$@"
start_gnome || exit 1
game=$1

"$game" &
pid=$!
window=$(game_window)
check "the window appears on the session's X display" test -n "$window"
check "through X11, not as a native Wayland window" \
    bash -c "grep -q platforms/libqxcb /proc/$pid/maps && ! grep -q platforms/libqwayland /proc/$pid/maps"

check "its own icon, for the task bar" has_icon_sizes "$window" 16 32 48 64

# What mutter lets the user do with the window, and the size it holds it to.
actions=$(xprop -id "$window" _NET_WM_ALLOWED_ACTIONS)
echo "$actions"
check "the window can be closed and moved" \
    bash -c 'grep -q _NET_WM_ACTION_CLOSE <<<"$1" && grep -q _NET_WM_ACTION_MOVE <<<"$1"' _ "$actions"
check "no minimize, maximize, resize or full screen" \
    bash -c '! grep -qE "_NET_WM_ACTION_(MINIMIZE|MAXIMIZE_HORZ|MAXIMIZE_VERT|RESIZE|FULLSCREEN)" <<<"$1"' _ "$actions"
check "opens at $CLIENT_SIZE (is $(window_size "$window"))" test "$(window_size "$window")" = "$CLIENT_SIZE"
xdotool windowsize "$window" 700 600
maximize "$window"
check "still $CLIENT_SIZE after asking for another size and for maximizing (is $(window_size "$window"))" test "$(window_size "$window")" = "$CLIENT_SIZE"

play_round "$window"
end_game "$pid" "$window" QUIT
play_and_end "$game" "close request"

# The user's own choice of platform: a native Wayland window.
QT_QPA_PLATFORM=wayland "$game" &
pid=$!
kill_on_exit+=("$pid")
check "QT_QPA_PLATFORM=wayland gives a native Wayland window" \
    wait_for grep -q platforms/libqwayland "/proc/$pid/maps"
check "and no X11 window" bash -c "! grep -q platforms/libqxcb /proc/$pid/maps"
kill "$pid"

finish
