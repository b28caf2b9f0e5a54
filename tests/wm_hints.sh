#!/usr/bin/env bash
# Opens the game on a virtual X server and reads what its window tells the
# window manager: a fixed size, a title, and a close box without minimize or
# maximize.
#
#   wm_hints.sh PATH/TO/stop-game
set -euo pipefail

if [ "${1:-}" != --inside ]; then
    exec timeout 60 xvfb-run -a -s "-screen 0 1024x768x24" "$0" --inside "$1"
fi
game=$2

env -u QT_QPA_PLATFORM "$game" &
pid=$!
trap 'kill $pid 2>/dev/null || true' EXIT

window=
for _ in $(seq 100); do
    window=$(xwininfo -root -tree | awk '/"STOP"/ { print $1; exit }')
    [ -n "$window" ] && break
    sleep 0.1
done
[ -n "$window" ] || { echo "FAIL: no window titled STOP appeared"; exit 1; }

failures=0
check() { # description, then a command that must succeed
    local what=$1
    shift
    if "$@"; then
        echo "PASS: $what"
    else
        echo "FAIL: $what"
        failures=$((failures + 1))
    fi
}

hints=$(xprop -id "$window" WM_NORMAL_HINTS)
check "minimum size 511 x 416" grep -q "minimum size: 511 by 416" <<<"$hints"
check "maximum size 511 x 416" grep -q "maximum size: 511 by 416" <<<"$hints"
check "the window system chooses the position" bash -c '! grep -q "location" <<<"$1"' _ "$hints"

check "title STOP" grep -qx '_NET_WM_NAME(UTF8_STRING) = "STOP"' <<<"$(xprop -id "$window" _NET_WM_NAME)"

# _MOTIF_WM_HINTS = flags, functions, decorations, input mode, status
read -r flags functions decorations _ <<<"$(xprop -id "$window" _MOTIF_WM_HINTS | sed 's/.*= //; s/,/ /g')"
echo "motif hints: flags $flags, functions $functions, decorations $decorations"
readonly FUNC_ALL=0x1 FUNC_MINIMIZE=0x8 FUNC_MAXIMIZE=0x10 FUNC_CLOSE=0x20
readonly DECOR_ALL=0x1 DECOR_TITLE=0x8 DECOR_MINIMIZE=0x20 DECOR_MAXIMIZE=0x40
check "functions and decorations are both given" test $((flags & 0x3)) -eq 3
check "close function" test $((functions & FUNC_CLOSE)) -ne 0
check "no minimize or maximize function" test $((functions & (FUNC_ALL | FUNC_MINIMIZE | FUNC_MAXIMIZE))) -eq 0
check "a title bar" test $((decorations & DECOR_TITLE)) -ne 0
check "no minimize or maximize button" test $((decorations & (DECOR_ALL | DECOR_MINIMIZE | DECOR_MAXIMIZE))) -eq 0

echo "$failures failed"
[ "$failures" -eq 0 ]
