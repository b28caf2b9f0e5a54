# shellcheck shell=bash
# Helpers for the tests that run the real program in a real desktop session.
# Source it and call session_begin "$@" first; then start what the test needs:
#
#   start_x11          a virtual X server (Xvfb) with a window manager (IceWM)
#   start_gnome        GNOME's compositor (mutter, headless): a Wayland session
#                      with its Xwayland and a session bus, as GNOME runs it
#   start_weston       a Wayland compositor with no X server at all
#   start_session_bus  a D-Bus session bus, as every desktop session has
#   start_a11y_bus     the accessibility bus that screen readers read
#
# Each test gets a runtime folder and a home of its own, and everything it
# started is stopped when it ends.

session_begin() {
    if [ -z "${STOP_SESSION_TIMEOUT:-}" ]; then
        STOP_SESSION_TIMEOUT=150 exec timeout 150 "$0" "$@"
    fi
    export XDG_RUNTIME_DIR HOME
    XDG_RUNTIME_DIR=$(mktemp -d)
    chmod 700 "$XDG_RUNTIME_DIR"
    HOME=$(mktemp -d)
    # Only what this test starts: nothing of the caller's own desktop.
    unset DISPLAY XAUTHORITY WAYLAND_DISPLAY XDG_SESSION_TYPE XDG_CURRENT_DESKTOP \
        DBUS_SESSION_BUS_ADDRESS AT_SPI_BUS_ADDRESS QT_QPA_PLATFORM QT_QPA_PLATFORMTHEME \
        QT_LINUX_ACCESSIBILITY_ALWAYS_ON GTK_THEME
    kill_on_exit=()
    trap session_end EXIT
    trap 'exit 143' TERM
}

session_end() {
    local pid
    for pid in "${kill_on_exit[@]}"; do
        kill "$pid" 2>/dev/null
    done
    # Helpers that those started in turn, still in this test's process group.
    for pid in $(pgrep -g "$(ps -o pgid= $$ | tr -d ' ')"); do
        [ "$pid" != $$ ] && [ "$pid" != "$PPID" ] && kill "$pid" 2>/dev/null
    done
    rm -rf "$XDG_RUNTIME_DIR" "$HOME"
}

# Waits up to 30 s for a command to succeed.
wait_for() {
    local _
    for _ in $(seq 300); do
        "$@" >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    echo "gave up waiting for: $*" >&2
    return 1
}

start_x11() {
    # A display number of its own, far above those that GNOME's compositor
    # takes for its Xwayland (from :0 up), which other tests start side by
    # side with this one. A number already taken makes Xvfb exit at once.
    # -noreset: the server would otherwise reset when the probe below
    # disconnects, and turn away the window manager while it does.
    local number pid
    for number in $(shuf -i 100-899 -n 20); do
        Xvfb ":$number" -screen 0 1024x768x24 -nolisten tcp -noreset 2>"$XDG_RUNTIME_DIR/xvfb.log" &
        pid=$!
        for _ in $(seq 100); do
            kill -0 "$pid" 2>/dev/null || break
            if xdpyinfo -display ":$number" >/dev/null 2>&1 && kill -0 "$pid" 2>/dev/null; then
                kill_on_exit+=("$pid")
                export DISPLAY=:$number
                icewm >"$XDG_RUNTIME_DIR/icewm.log" 2>&1 &
                kill_on_exit+=("$!")
                wait_for wmctrl -m || {
                    cat "$XDG_RUNTIME_DIR/icewm.log" "$XDG_RUNTIME_DIR/xvfb.log"
                    return 1
                }
                return
            fi
            sleep 0.1
        done
        kill "$pid" 2>/dev/null
    done
    echo "no virtual X server would start" >&2
    return 1
}

start_session_bus() {
    local out
    out=$(dbus-daemon --session --fork --nopidfile --print-address=1 --print-pid=1) || return 1
    export DBUS_SESSION_BUS_ADDRESS
    DBUS_SESSION_BUS_ADDRESS=$(sed -n 1p <<<"$out")
    kill_on_exit+=("$(sed -n 2p <<<"$out")")
}

start_gnome() {
    start_session_bus || return 1
    local log=$XDG_RUNTIME_DIR/mutter.log socket=stop-test-$$
    mutter --headless --wayland --virtual-monitor 1024x768 --wayland-display "$socket" >"$log" 2>&1 &
    kill_on_exit+=("$!")
    # mutter names the X display that its Xwayland serves, and puts the key to it in the runtime folder.
    wait_for grep -q 'Using public X11 display' "$log" || { cat "$log"; return 1; }
    export WAYLAND_DISPLAY=$socket XDG_SESSION_TYPE=wayland XDG_CURRENT_DESKTOP=GNOME
    DISPLAY=$(sed -n 's/.*Using public X11 display \(:[0-9]*\).*/\1/p' "$log" | head -n 1)
    XAUTHORITY=$(find "$XDG_RUNTIME_DIR" -maxdepth 1 -name ".mutter-Xwaylandauth.*" | head -n 1)
    export DISPLAY XAUTHORITY
    wait_for test -S "$XDG_RUNTIME_DIR/$socket" && wait_for xdpyinfo
}

start_weston() {
    local socket=stop-test-$$
    weston --backend=headless-backend.so --socket="$socket" --idle-time=0 \
        >"$XDG_RUNTIME_DIR/weston.log" 2>&1 &
    kill_on_exit+=("$!")
    export WAYLAND_DISPLAY=$socket XDG_SESSION_TYPE=wayland
    wait_for test -S "$XDG_RUNTIME_DIR/$socket"
}

start_a11y_bus() {
    /usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
    kill_on_exit+=("$!")
    wait_for dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress || return 1
    # Qt then talks to the bus whether or not a screen reader has asked for it yet.
    export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
}

# check and finish.
. "$(dirname "${BASH_SOURCE[0]}")/checks.sh"

# Waits for a started process to end, and gives its exit status.
exit_status_of() {
    timeout 20 tail --pid="$1" -f /dev/null
    wait "$1"
}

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

# Playing the game on an X display, with synthetic input.
# Centres of the controls, in pixels of the client area.
readonly STOP1=(72 208) STOP2=(200 210) STOP3=(328 208) QUIT=(448 32)
readonly LABEL1=(89 249 263 31) # inside the result label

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

# Reads pixels of a rectangle of the window: xwdpixels.py's commands, on a
# dump of the window taken now.
window_pixels() { # window, then the command and its arguments after the file
    local window=$1 command=$2 file status
    shift 2
    file=$(mktemp)
    xwd -silent -id "$window" -out "$file"
    /usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/xwdpixels.py" "$command" "$file" "$@"
    status=$?
    rm -f "$file"
    return "$status"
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
