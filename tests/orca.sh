#!/usr/bin/env bash
# The game as a player who uses a screen reader hears it: Orca, the screen
# reader of GNOME and of Debian's desktops, run in a real session, with its
# debug file as the record of every line that it speaks. The game is played
# from the keyboard alone: each button is named as the focus reaches it, and
# each verdict is spoken as soon as it is given, a losing one and a perfect
# one, the same verdict twice over too, in the label's own words; while the
# reels turn, nothing is spoken unasked.
#
#   orca.sh x11|gnome[-late] PATH/TO/stop-game
#
# x11: a virtual X server with a window manager. gnome: GNOME's compositor
# as a GNOME session runs it, where the game's window comes through Xwayland.
# -late: the game joins the accessibility bus only after its window has
# opened and been activated, as on a busy machine where the desktop is slow
# to say where that bus is: Orca must still name the window and its focus as
# it opens.
set -uo pipefail
. "$(dirname "$0")/sessions.sh"
. "$(dirname "$0")/game.sh"
# Orca may take long to start (sessions.sh).
session_limit=300
session_begin "$@"
kind=${1%-late}
late=
[ "$1" = "$kind" ] || late=yes
game=$2
case "$kind" in
x11) start_x11 || exit 1 ;;
gnome) start_gnome || exit 1 ;;
*) echo "usage: orca.sh x11|gnome[-late] PATH/TO/stop-game" >&2; exit 2 ;;
esac
[ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ] || start_session_bus || exit 1
start_a11y_bus || exit 1
# A screen reader turns the toolkit's accessibility on by its own arrival.
unset QT_LINUX_ACCESSIBILITY_ALWAYS_ON

perfect=$(design_line verdict perfect)
again=$(design_line verdict again)

check "Orca starts" start_orca
if [ -n "$late" ]; then
    hold_a11y_address || exit 1
fi

"$game" &
pid=$!
kill_on_exit+=("$pid")
window=$(game_window)
check "the window appears" test -n "$window"
xdotool windowactivate --sync "$window" 2>/dev/null || true
if [ -n "$late" ]; then
    check "the game asked where the accessibility bus is, and waits for the answer" wait_for held_a11y_asked
    release_a11y_address
fi
check_heard "Orca names the window" 0 "STOP"
check_heard "...and the button that has the focus as it opens, スタート" 0 "スタート"

# The buttons by name as the focus reaches each, round to Start again.
for name in "STOP 1" "STOP 2" "STOP 3" "QUIT" "スタート"; do
    before=$(spoken | wc -l)
    xdotool key --window "$window" Tab
    check_heard "Tab: Orca names the button $name" "$before" "$name"
done

# Before any round the faces show three different pictures: STOP 3 says so,
# and says it again.
before=$(spoken | wc -l)
xdotool key --window "$window" --delay 1 Tab Tab Tab space
check_heard "STOP 3 before any round: Orca speaks \"$again\"" "$before" "$again"
before=$(spoken | wc -l)
xdotool key --window "$window" --delay 1 space
check_heard "...and speaks it again for the same verdict" "$before" "$again"
xdotool key --window "$window" --delay 1 Tab Tab

# Rounds aimed at a perfect one, all three reels on the daughter, played
# again until one is; and one aimed at a losing one, the reels on the
# daughter, the wife and the second son (aim_at, in game.sh). Each verdict
# that the window shows is the one that Orca speaks.
round() { # what, gaps
    local what=$1 before spoken_verdict
    shift
    before=$(spoken | wc -l)
    play_by_keys "$@"
    shown=$(verdict "$window")
    if [ "$shown" = perfect ]; then spoken_verdict=$perfect; else spoken_verdict=$again; fi
    check_heard "$what: Orca speaks the verdict that the window shows, \"$spoken_verdict\"" \
        "$before" "$spoken_verdict"
    # The reels turned for some 700 ms between Start and the STOPs, ticking
    # a dozen times: none of that is spoken.
    turning=$(spoken | tail -n "+$((before + 1))" | grep -v -F -e "$spoken_verdict" | grep -E "リール|二男|私|娘|妻|長男")
    check "$what: nothing spoken of the turning reels${turning:+: $turning}" test -z "$turning"
}
read -r -a perfect_gaps <<<"$(aim_at 2 2 2)"
read -r -a losing_gaps <<<"$(aim_at 2 3 0)"
for attempt in 1 2 3 4 5 6; do
    round "round $attempt aimed at perfect" "${perfect_gaps[@]}"
    [ "$shown" = perfect ] && break
done
check "a perfect round, its verdict spoken" test "$shown" = perfect
round "a round aimed at losing" "${losing_gaps[@]}"
check "...which lost" test "$shown" = again

xdotool key --window "$window" --delay 1 Shift+Tab space
exit_status_of "$pid"
status=$?
check "QUIT, from the keyboard, ends the game with status 0 (was $status)" test "$status" -eq 0
end_orca
finish
