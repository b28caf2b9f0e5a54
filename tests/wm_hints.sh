#!/usr/bin/env bash
# Opens the game on a virtual X server under a window manager and reads what
# its window tells the window manager: a fixed size, a title, and a close box
# without minimize or maximize.
#
#   wm_hints.sh PATH/TO/stop-game
set -uo pipefail
. "$(dirname "$0")/sessions.sh"
. "$(dirname "$0")/game.sh"
begin_x11_test "$@"

"$game" &
pid=$!
kill_on_exit+=("$pid")
window=$(game_window)
[ -n "$window" ] || { echo "FAIL: no window of the game (window class stop-game) appeared"; exit 1; }

hints=$(xprop -id "$window" WM_NORMAL_HINTS)
check "minimum size $CLIENT_WIDTH x $CLIENT_HEIGHT" grep -q "minimum size: $CLIENT_WIDTH by $CLIENT_HEIGHT" <<<"$hints"
check "maximum size $CLIENT_WIDTH x $CLIENT_HEIGHT" grep -q "maximum size: $CLIENT_WIDTH by $CLIENT_HEIGHT" <<<"$hints"
check "the window system chooses the position" bash -c '! grep -q "location" <<<"$1"' _ "$hints"

check "its own icon, at 16 to 64 pixels" has_icon_sizes "$window" 16 32 48 64
check "title STOP" titled_stop "$window"

# _MOTIF_WM_HINTS = flags, functions, decorations, input mode, status
read -r flags functions decorations <<<"$(motif_hints "$window")"
echo "motif hints: flags $flags, functions $functions, decorations $decorations"
readonly FUNC_ALL=0x1 FUNC_MINIMIZE=0x8 FUNC_MAXIMIZE=0x10 FUNC_CLOSE=0x20
readonly DECOR_ALL=0x1 DECOR_TITLE=0x8 DECOR_MINIMIZE=0x20 DECOR_MAXIMIZE=0x40
check "functions and decorations are both given" test $((flags & 0x3)) -eq 3
check "close function" test $((functions & FUNC_CLOSE)) -ne 0
check "no minimize or maximize function" test $((functions & (FUNC_ALL | FUNC_MINIMIZE | FUNC_MAXIMIZE))) -eq 0
check "a title bar" test $((decorations & DECOR_TITLE)) -ne 0
check "no minimize or maximize button" test $((decorations & (DECOR_ALL | DECOR_MINIMIZE | DECOR_MAXIMIZE))) -eq 0

# The window manager holds the window to its size: dragging the frame's
# bottom-right corner, or asking it to maximize the window, changes nothing.
check "opens at $CLIENT_SIZE" test "$(window_size "$window")" = "$CLIENT_SIZE"
read -r x y < <(xwininfo -id "$window" | awk '/Absolute upper-left X/ { x = $4 } /Absolute upper-left Y/ { y = $4 } END { print x, y }')
corner_x=$((x + CLIENT_WIDTH + 2))
corner_y=$((y + CLIENT_HEIGHT + 2))
xdotool mousemove "$corner_x" "$corner_y" mousedown 1 mousemove $((corner_x + 50)) $((corner_y + 50)) \
    mousemove $((corner_x + 100)) $((corner_y + 100)) mouseup 1
sleep 0.3
check "still $CLIENT_SIZE after dragging the frame's corner (is $(window_size "$window"))" test "$(window_size "$window")" = "$CLIENT_SIZE"
maximize "$window"
check "still $CLIENT_SIZE after a maximize request (is $(window_size "$window"))" test "$(window_size "$window")" = "$CLIENT_SIZE"

finish
