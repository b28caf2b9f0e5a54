# shellcheck shell=bash
# Helpers for the tests that play the real program on an X display, with
# synthetic input: finding its window, reading what the window manager and
# the window's pixels say, and playing and ending a round. Source it after
# sessions.sh, which starts the display.

# The opening of a test of the game in a session of its own on a virtual X
# server (sessions.sh): `game` is the program to test, the test's first
# argument.
begin_x11_test() { # the test's own arguments
    session_begin "$@"
    start_x11 || exit 1
    # shellcheck disable=SC2034 # for the test that calls this
    game=$1
}

# The design that the game is held to: its controls, in pixels.
. "$(dirname "${BASH_SOURCE[0]}")/../reference/design.sh"

# The game's own window on the X display, once it is mapped: the client
# window of class stop-game that the window manager lists as a client. A
# compositor that draws title bars in a client of its own (mutter 44 and
# later) gives each frame the title of the window it frames, so a window
# titled STOP may well be that frame and not the game.
#
#   game_window [CLASS]   the class, stop-game unless given (Wine names a
#                         program's windows after its file, stop-game.exe)
game_window() {
    local _ window class=${1:-stop-game}
    for _ in $(seq 200); do
        for window in $(xprop -root _NET_CLIENT_LIST 2>/dev/null | grep -o '0x[0-9a-f]*'); do
            if xprop -id "$window" WM_CLASS 2>/dev/null | grep -qF "\"$class\"" &&
                xwininfo -id "$window" 2>/dev/null | grep -q 'Map State: IsViewable'; then
                echo "$window"
                return 0
            fi
        done
        sleep 0.1
    done
    return 1
}

# The size of a window's client area, as WIDTHxHEIGHT.
window_size() {
    xwininfo -id "$1" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }'
}

# Whether the window is titled STOP, as the window manager reads the title.
titled_stop() {
    xprop -id "$1" _NET_WM_NAME | grep -qx '_NET_WM_NAME(UTF8_STRING) = "STOP"'
}

# The window's Motif hints, as FLAGS FUNCTIONS DECORATIONS: the frame that it
# asks the window manager for.
motif_hints() {
    xprop -id "$1" _MOTIF_WM_HINTS | sed 's/.*= //; s/,/ /g' | awk '{ print $1, $2, $3 }'
}

# Asks the window manager to maximize the window, and gives it a moment.
maximize() {
    wmctrl -i -r "$1" -b add,maximized_vert,maximized_horz
    sleep 0.5
}

# The window carries its own icon, so that a task bar shows it where no
# desktop entry is installed: _NET_WM_ICON holds it at the sizes given.
has_icon_sizes() { # window, then sizes
    local window=$1 icon size
    shift
    icon=$(xprop -id "$window" _NET_WM_ICON | grep -o 'Icon ([0-9]* x [0-9]*)')
    for size in "$@"; do
        grep -qx "Icon ($size x $size)" <<<"$icon" || return 1
    done
}

# Clicks at x, y in the window's client area, in pixels.
click_at() {
    xdotool mousemove --window "$1" "$2" "$3" click 1
}

# Where the clicks of a round land: the centres of the controls; and the
# result label, inside its border.
read -r -a STOP1 <<<"$(design_centre Command2)"
read -r -a STOP2 <<<"$(design_centre Command3)"
read -r -a STOP3 <<<"$(design_centre Command4)"
read -r -a QUIT <<<"$(design_centre Command5)"
read -r -a LABEL1 <<<"$(design_inside Label1)"
# The faces of the three reels.
read -r -a FACE1 <<<"$(design_rect Image1)"
read -r -a FACE2 <<<"$(design_rect Image2)"
read -r -a FACE3 <<<"$(design_rect Image3)"
readonly STOP1 STOP2 STOP3 QUIT LABEL1 FACE1 FACE2 FACE3

# The verdict as the result label shows it: "perfect" for the three glyphs of
# 完璧!, "again" for the long line that asks for another round, "none" for
# none (tests/stoptest/verdicts.py, the rule of every test).
verdict() { # window
    window_pixels "$1" verdict "${LABEL1[@]}"
}

verdict_shows() { # the result label gets some text within a few seconds
    for _ in $(seq 50); do
        [ "$(ink_in "$1" "${LABEL1[@]}")" -gt 0 ] && return 0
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
    check "no verdict before the third STOP" test "$(ink_in "$window" "${LABEL1[@]}")" -eq 0
    click_at "$window" "${STOP1[@]}"
    click_at "$window" "${STOP2[@]}"
    click_at "$window" "${STOP3[@]}"
    check "a verdict after the third STOP" verdict_shows "$window"
}

ended_cleanly() { # pid, how it was ended
    local pid=$1 how=$2 status
    exit_status_of "$pid"
    status=$?
    check "$how: exit status 0 (was $status)" test "$status" -eq 0
    check "$how: nothing left running" bash -c "! kill -0 $pid 2>/dev/null && ! ps --ppid $$ -o comm= | grep -q stop-game"
}

# One round from the keyboard, in `window`: Start holds the focus and Space
# presses it; Tab moves on to each STOP in turn; afterwards the focus goes
# round to Start again. The gaps are the seconds between the presses; each
# press takes about 10 ms more. The keys are sent to the window itself,
# which Wine too takes as typed there.
play_by_keys() { # from Start to STOP 1, from STOP 1 to STOP 2, from STOP 2 to STOP 3
    local keys=(key --window "$window" --delay 1)
    xdotool "${keys[@]}" space sleep "$1" "${keys[@]}" Tab space sleep "$2" \
        "${keys[@]}" Tab space sleep "$3" "${keys[@]}" Tab space "${keys[@]}" Tab Tab
    reels_stand "$window"
}

# Waits until the three reels stand, as they do once the game has taken a
# round's third STOP: the faces alike in three readings some 0.3 s apart,
# where a turning reel shows another picture within 0.2 s. On a loaded
# machine the game may take the last press late; until it has, the result
# label still shows the round before's verdict. Fails after 50 readings
# (15 s and more, as long as the window takes to read).
reels_stand() { # window
    local before="" now alike=0 _
    for _ in $(seq 50); do
        now=$(face_means "$1")
        if [ "$now" = "$before" ]; then alike=$((alike + 1)); else alike=0; fi
        [ "$alike" -ge 2 ] && return 0
        before=$now
        sleep 0.3
    done
    return 1
}

# The three faces' mean colours, each as "R G B", with " | " between them,
# read from one dump of the window: the faces at one moment.
face_means() { # window
    local file means
    file=$(mktemp)
    xwd -silent -id "$1" -out "$file"
    means="$(dump_pixels "$file" mean "${FACE1[@]}") | $(dump_pixels "$file" mean "${FACE2[@]}")"
    means+=" | $(dump_pixels "$file" mean "${FACE3[@]}")"
    rm -f "$file"
    echo "$means"
}

# The gaps of a round by keys (play_by_keys) that stop each reel on the
# picture given, a place in the strip that the reels turn through (0 for the
# second son, 1 me, 2 the daughter, 3 the wife). A reel of period T shows
# picture P from (P + 1) T after Start, for T, and again every 4 T: each STOP
# is aimed at the middle of the first such time after the STOP before it,
# less the 10 ms that its press takes.
aim_at() { # picture for reel 1, for reel 2, for reel 3
    awk -v periods="$(design_line periods)" -v pictures="$*" 'BEGIN {
        split(periods, period, " "); split(pictures, picture, " ")
        last = 0
        for (reel = 1; reel <= 3; reel++) {
            at = (picture[reel] + 1.5) * period[reel]
            while (at <= last)
                at += 4 * period[reel]
            printf "%.3f%s", (at - last - 10) / 1000, reel < 3 ? " " : "\n"
            last = at
        }
    }'
}

# Reads pixels of a rectangle of the window: stoptest.xwdpixels's commands,
# on a dump of the window taken now.
window_pixels() { # window, then the command and its arguments after the file
    local window=$1 command=$2 file status
    shift 2
    file=$(mktemp)
    xwd -silent -id "$window" -out "$file"
    dump_pixels "$file" "$command" "$@"
    status=$?
    rm -f "$file"
    return "$status"
}

# The same, on a dump already taken (xwd -out FILE).
dump_pixels() { # file, then the command and its arguments after the file
    local file=$1 command=$2
    shift 2
    PYTHONPATH=$(dirname "${BASH_SOURCE[0]}") /usr/bin/python3 -m stoptest.xwdpixels "$command" "$file" "$@"
}

# Ends the game on `window` as the user may: "QUIT", by its button, or
# "close request", by the window manager's close box.
end_game() { # pid, window, how
    if [ "$3" = QUIT ]; then
        click_at "$2" "${QUIT[@]}"
    else
        wmctrl -i -c "$2"
    fi
    ended_cleanly "$1" "$3"
}

# Starts the game, plays a round in its window and ends it (see end_game).
play_and_end() { # game, how
    local pid window
    "$1" &
    pid=$!
    window=$(game_window)
    check "the window appears (to be ended by $2)" test -n "$window"
    play_round "$window"
    end_game "$pid" "$window" "$2"
}

# How many pixels of the rectangle x, y, w, h of the window are not white.
ink_in() {
    window_pixels "$1" ink "$2" "$3" "$4" "$5"
}
