#!/usr/bin/env bash
# The game as a screen reader meets it, in a real session with a session bus
# and the accessibility bus: the roles and names of its window and controls,
# and a round played only through the buttons' accessible actions, with the
# verdict read back from the result label. QUIT, pressed the same way, ends
# the game with exit status 0.
#
#   screen_reader.sh x11|wayland|gnome PATH/TO/stop-game
#
# x11: a virtual X server with a window manager. wayland: a Wayland
# compositor with no X server, where the game opens a native Wayland window.
# gnome: GNOME's compositor as a GNOME session runs it, where the toolkit
# loads GTK for the desktop's theme: the screen reader still finds one game.
set -uo pipefail
. "$(dirname "$0")/sessions.sh"
. "$(dirname "$0")/game.sh"
session_begin "$@"
kind=$1
game=$2
case "$kind" in
x11) start_x11 || exit 1 ;;
wayland) start_weston || exit 1 ;;
gnome) start_gnome || exit 1 ;;
*) echo "usage: screen_reader.sh x11|wayland|gnome PATH/TO/stop-game" >&2; exit 2 ;;
esac
# GNOME's session has its bus already.
[ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ] || start_session_bus || exit 1
start_a11y_bus || exit 1

"$game" &
pid=$!
kill_on_exit+=("$pid")
if [ "$kind" = wayland ]; then
    check "a native Wayland window" wait_for grep -q 'platforms/libqwayland' "/proc/$pid/maps"
fi
if [ "$kind" = gnome ]; then
    check "GTK is loaded for the desktop's theme" wait_for grep -q 'libgtk-3' "/proc/$pid/maps"
fi
PYTHONPATH=$(dirname "$0") /usr/bin/python3 "$(dirname "$0")/screenreader.py"
check "the screen reader's round" test $? -eq 0
exit_status_of "$pid"
status=$?
check "QUIT, pressed through its action, ends the game with status 0 (was $status)" test "$status" -eq 0
finish
