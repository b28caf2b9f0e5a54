#!/usr/bin/env bash
# The game built for Windows, run under Wine on a virtual X server with a
# window manager, as a Windows user meets it: the window, titled STOP, with a
# 511 x 416 client area that cannot be resized, minimized or maximized; a
# perfect round and a losing round played with synthetic input, each verdict
# checked against the three pictures that the reels stopped on; QUIT and the
# close request each ending it with status 0; and nothing written to the
# Wine prefix, file or registry.
#
#   wine_game.sh WINE_RUN PATH/TO/stop-game.exe
set -uo pipefail
. "$(dirname "$0")/../sessions.sh"
. "$(dirname "$0")/../game.sh"
session_begin "$@"
run=$1
game=$2
start_x11 || exit 1
# A Wine prefix of its own, made on this display, like a Windows machine that
# never ran the game.
export WINEPREFIX=$XDG_RUNTIME_DIR/prefix WINEDEBUG=-all
wineboot --init >/dev/null 2>&1
wineserver -w
readonly CLASS=stop-game.exe

start_game() {
    "$run" "$game" &
    pid=$!
    kill_on_exit+=("$pid")
    window=$(game_window "$CLASS")
}

# True when the three faces show the same portrait: the portraits differ in
# their mean colour far more than one portrait drawn at the three faces' sizes.
same_pictures() {
    local faces
    faces=$(face_means "$window")
    echo "faces: $faces" >&2
    awk -v faces="$faces" 'BEGIN {
        split(faces, face, " [|] ")
        split(face[1], x, " "); split(face[2], y, " "); split(face[3], z, " ")
        for (i = 1; i <= 3; i++) {
            d1 = x[i] - y[i]; d2 = y[i] - z[i]
            if (d1 < 0) d1 = -d1
            if (d2 < 0) d2 = -d2
            if (d1 > 12 || d2 > 12) exit 1
        }
    }'
}

# Before the game: what the prefix holds, to see that the game adds nothing.
marker=$(mktemp)
sleep 1.1 # file times have whole seconds on some file systems
touch "$marker"

start_game
check "the window appears" test -n "$window"
check "titled STOP" titled_stop "$window"
check "a client area of $CLIENT_SIZE (is $(window_size "$window"))" test "$(window_size "$window")" = "$CLIENT_SIZE"
# _MOTIF_WM_HINTS = flags, functions, decorations: what Wine tells the window
# manager of the window's frame, from its Windows styles.
read -r flags functions decorations <<<"$(motif_hints "$window")"
echo "motif hints: flags $flags, functions $functions, decorations $decorations"
readonly FUNC_RESIZE=0x2 FUNC_MINIMIZE=0x8 FUNC_MAXIMIZE=0x10 FUNC_CLOSE=0x20
readonly DECOR_RESIZEH=0x4 DECOR_MINIMIZE=0x20 DECOR_MAXIMIZE=0x40
check "a close box" test $((functions & FUNC_CLOSE)) -ne 0
check "no resizing, no minimize or maximize box" \
    test $((functions & (FUNC_RESIZE | FUNC_MINIMIZE | FUNC_MAXIMIZE))) -eq 0 -a \
    $((decorations & (DECOR_RESIZEH | DECOR_MINIMIZE | DECOR_MAXIMIZE))) -eq 0
maximize "$window"
check "still $CLIENT_SIZE after a maximize request (is $(window_size "$window"))" test "$(window_size "$window")" = "$CLIENT_SIZE"

# The captions are drawn as glyphs, not as the boxes that stand for missing
# ones: a box is the same for every character, so the three one-character
# captions would look alike, and 二男 like 長男. Wine finds the IPA fonts
# through fontconfig, where a Windows user has MS Gothic or Yu Gothic.
file=$(mktemp)
xwd -silent -id "$window" -out "$file"
caption() { # label
    local rect
    read -r -a rect <<<"$(design_rect "$1")"
    PYTHONPATH=$(dirname "$0")/.. /usr/bin/python3 -m stoptest.xwdpixels shape "$file" "${rect[@]}" ffffc0
}
second_son=$(caption Label2) me=$(caption Label3) daughter=$(caption Label4)
wife=$(caption Label5) eldest_son=$(caption Label6)
rm -f "$file"
echo "caption shapes: $second_son $me $daughter $wife $eldest_son"
check "every caption is drawn" bash -c '! grep -qw empty <<<"$*"' _ "$second_son $me $daughter $wife $eldest_son"
check "私, 娘 and 妻 are drawn as three different glyphs" \
    test "$me" != "$daughter" -a "$daughter" != "$wife" -a "$me" != "$wife"
check "二男 and 長男 are drawn differently" test "$second_son" != "$eldest_son"

# Before any round the faces show three different portraits, and STOP 3 says
# so. Then rounds by keys aimed at a perfect one (all three stopped on the
# daughter) and at a losing one (on the daughter, the wife and the second
# son; aim_at, in game.sh). Synthetic input through Wine is late
# by a varying few milliseconds, so a round aimed at perfect is played again
# until one is, and every verdict is checked against the faces.
xdotool key --window "$window" --delay 1 Tab Tab Tab space Tab Tab # STOP 3, and the focus back on Start
sleep 0.5
check "STOP 3 before any round asks for another" test "$(verdict "$window")" = again
read -r -a perfect_gaps <<<"$(aim_at 2 2 2)"
read -r -a losing_gaps <<<"$(aim_at 2 3 0)"
perfect=0
for attempt in 1 2 3 4 5 6; do
    play_by_keys "${perfect_gaps[@]}"
    shown=$(verdict "$window")
    if same_pictures; then expected=perfect; else expected=again; fi
    check "round $attempt aimed at perfect: the verdict ($shown) matches the faces ($expected)" \
        test "$shown" = "$expected"
    if [ "$shown" = perfect ]; then
        perfect=1
        break
    fi
done
check "a perfect round says 完璧!" test "$perfect" -eq 1
play_by_keys "${losing_gaps[@]}"
shown=$(verdict "$window")
if same_pictures; then faces=same; else faces=different; fi
check "a losing round asks for another (the verdict: $shown)" test "$shown" = again
check "and its faces show different portraits ($faces)" test "$faces" = different
end_game "$pid" "$window" QUIT

start_game
check "the window appears again" test -n "$window"
end_game "$pid" "$window" "close request"

# Wine keeps its registry in the prefix's .reg files and writes them when its
# server ends; the game's own files would be under drive_c.
wineserver -w
written=$(find "$WINEPREFIX/drive_c" -newer "$marker" -type f 2>/dev/null | grep -v '/windows/' | head -n 5)
check "no file written in the prefix${written:+: $written}" test -z "$written"
registry=$(grep -il 'stop-game\|\\\\STOP\]' "$WINEPREFIX"/*.reg 2>/dev/null)
check "no registry key of the game${registry:+ in: $registry}" test -z "$registry"
rm -f "$marker"
finish
