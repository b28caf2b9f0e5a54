#!/usr/bin/env bash
# The game under a dark desktop theme, as a GNOME user gets it: Qt's GTK
# platform theme with GTK_THEME=Adwaita:dark, on an X server with a window
# manager. The buttons follow the theme; the labels keep their fixed light
# backgrounds, so their text must stay dark enough to read there: at least
# 4.5:1 (WCAG AA) for the verdict and every caption.
#
#   dark_theme.sh PATH/TO/stop-game
set -uo pipefail
. "$(dirname "$0")/sessions.sh"
. "$(dirname "$0")/game.sh"
begin_x11_test "$@"
at_least() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a >= b) }'; }

QT_QPA_PLATFORMTHEME=gtk3 GTK_THEME=Adwaita:dark "$game" &
pid=$!
kill_on_exit+=("$pid")
window=$(game_window)
check "the window appears" test -n "$window"
click_at "$window" "${STOP3[@]}" # before any round: a verdict to read
verdict_shows "$window"
sleep 0.3

# The theme is in force: the QUIT button's face is dark, not the light default.
# Read on a band of its face above its text, clear of its frame.
read -r x y w _ <<<"$(design_rect Command5)"
button=$(window_pixels "$window" contrast $((x + 14)) $((y + 12)) $((w - 29)) 4 000000)
check "the dark theme is in force: QUIT's face is within 3:1 of black (is $button:1)" at_least 3 "$button"

# Inside the result label, on white, and inside each caption, on pale yellow.
verdict=$(window_pixels "$window" contrast "${LABEL1[@]}" ffffff)
check "the verdict reads at $verdict:1 on white" at_least "$verdict" 4.5
for label in Label2 Label3 Label4 Label5 Label6; do
    name=$(design_text "$label")
    read -r x y w h <<<"$(design_rect "$label")"
    ratio=$(window_pixels "$window" contrast "$x" "$y" "$w" "$h" ffffc0)
    check "the caption $name reads at $ratio:1 on pale yellow" at_least "$ratio" 4.5
done

finish
