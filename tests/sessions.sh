# shellcheck shell=bash
# Helpers for the tests that run the real program in a real desktop session:
# the sessions themselves. tests/game.sh plays the game in them.
# Source it and call session_begin "$@" first; then start what the test needs:
#
#   start_x11          a virtual X server (Xvfb) with a window manager (IceWM)
#   start_gnome        GNOME's compositor (mutter, headless): a Wayland session
#                      with its Xwayland and a session bus, as GNOME runs it
#   start_weston       a Wayland compositor with no X server at all
#   start_session_bus  a D-Bus session bus, as every desktop session has
#   start_a11y_bus     the accessibility bus that screen readers read
#   start_orca         Orca, the screen reader, on that bus (end_orca ends it;
#                      spoken, says and check_heard read what it said)
#   hold_a11y_address  a session bus for the game where it joins the
#                      accessibility bus late, once release_a11y_address
#
# Each test gets a runtime folder and a home of its own, and everything it
# started is stopped when it ends.

# A test that may take longer than 150 s on a loaded machine (Orca's own
# start alone has taken more than 30 s beside a full load) sets
# session_limit, in seconds, before it begins.
session_begin() {
    if [ -z "${STOP_SESSION_TIMEOUT:-}" ]; then
        STOP_SESSION_TIMEOUT=${session_limit:-150} exec timeout "${session_limit:-150}" "$0" "$@"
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
    # Orca's namespace ends only with unshare's own end (end_orca).
    [ -z "${orca_namespace:-}" ] || end_orca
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
    # The server takes a display number that no other X server on the
    # machine listens on, and says which once it listens (-displayfd). It
    # tries each number until it can listen on both of its sockets: the
    # socket file, which is this root's, and the abstract socket, which X
    # clients try first and which is the machine's, shared with every root
    # on it (a Debian 13 root's tests run beside this one's). A number chosen
    # by its lock file alone could be another root's server, whose display
    # the test would then drive. -noreset: the server would otherwise reset
    # whenever its last client leaves, and turn away the next while it does.
    local said=$XDG_RUNTIME_DIR/display
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset \
        3>"$said" 2>"$XDG_RUNTIME_DIR/xvfb.log" &
    kill_on_exit+=("$!")
    if ! wait_for grep -q '^[0-9]' "$said"; then
        echo "no virtual X server would start:" >&2
        cat "$XDG_RUNTIME_DIR/xvfb.log" >&2
        return 1
    fi
    DISPLAY=:$(head -n 1 "$said")
    export DISPLAY
    icewm >"$XDG_RUNTIME_DIR/icewm.log" 2>&1 &
    kill_on_exit+=("$!")
    wait_for wmctrl -m || {
        cat "$XDG_RUNTIME_DIR/icewm.log" "$XDG_RUNTIME_DIR/xvfb.log"
        return 1
    }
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

# A session bus of its own for the programs started after this, where the
# desktop's accessibility service is slow to say where the accessibility bus
# is (held_a11y_bus.py): as on a busy machine, a program joins the bus late.
# release_a11y_address lets the answer go; held_a11y_asked says whether the
# address has been asked for before that. Call it after start_a11y_bus and
# start_orca, which stay on the session's own bus.
hold_a11y_address() {
    local address
    address=$(dbus-send --session --print-reply=literal --dest=org.a11y.Bus /org/a11y/bus \
        org.a11y.Bus.GetAddress | tr -d ' ') || return 1
    start_session_bus || return 1
    held_a11y_log=$XDG_RUNTIME_DIR/held-a11y-bus.log
    /usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/held_a11y_bus.py" "$address" >"$held_a11y_log" 2>&1 &
    held_a11y_bus=$!
    kill_on_exit+=("$held_a11y_bus")
    wait_for grep -q '^ready' "$held_a11y_log" || { cat "$held_a11y_log" >&2; return 1; }
}
held_a11y_asked() {
    grep -q '^asked' "$held_a11y_log"
}
release_a11y_address() {
    kill -USR1 "$held_a11y_bus"
}

# Orca, the screen reader, with its debug file as the record of every line
# that it speaks ($orca_record). Orca runs once a user, machine-wide: one
# started beside another (the user's own, another test's) ends at once, and
# one started with --replace ends the other. So it runs in a PID namespace
# of its own, where it sees no other; the buses, the display and the files
# that it uses are this test's all the same. It speaks to no speech server
# here; what it would say is in its debug file all the same. Without
# braille, it waits for no braille display. The debug file is written on a
# terminal of its own, which takes each line as it comes (a file would wait
# for whole blocks), and recorded from there.
#
# Orca has started once it waits for events (Orca 43 says "Starting
# registry", 48 "Starting Atspi main event loop"), not as soon as it says
# "Screen reader on": a window that opens in between is one that it finds
# for itself as it starts, not one that it sees appear, and it names neither
# the window nor its focus.
start_orca() {
    local as_user=()
    [ "$(id -u)" -eq 0 ] || as_user=(--map-current-user)
    orca_record=$XDG_RUNTIME_DIR/orca.debug
    # The namespace's first process is a shell, which reaps every process
    # left to it as the first process must (script would spin on them). Its
    # /proc, where pgrep looks, is the namespace's own, mounted in a copy of
    # the machine's mounts: propagation is left as it is, which a chroot,
    # whose root is no mount, needs; the new /proc is private all the same.
    # Python's fault handler, which prints where each of Orca's threads is
    # when it is sent SIGABRT, to the record (see below).
    PYTHONFAULTHANDLER=1 unshare "${as_user[@]}" --pid --mount-proc --propagation unchanged --kill-child bash -c \
        'script -qfec "exec orca --debug-file=/dev/tty --disable=braille" "$1" & wait' _ "$orca_record" \
        >/dev/null 2>&1 &
    orca_namespace=$!
    # Orca starts slowly on a loaded machine: up to two minutes.
    local _
    for _ in $(seq 1200); do
        grep -aq -e "ORCA: Starting registry" -e "ORCA: Starting Atspi main event loop" "$orca_record" 2>/dev/null &&
            return 0
        kill -0 "$orca_namespace" 2>/dev/null || break
        sleep 0.1
    done
    echo "Orca did not start; it said: $(tail -n 5 "$orca_record" 2>/dev/null | tr -d '\r')" >&2
    # Where it stands: its record, whether the display that it opens on
    # answers, each process of its namespace, with what it waits on and the
    # processor time it has had, and where Orca itself is in its code.
    echo "its record: $(ls -l "$orca_record" 2>&1)" >&2
    if timeout 5 xdpyinfo >/dev/null 2>&1; then
        echo "the display $DISPLAY answers" >&2
    else
        echo "the display $DISPLAY does not answer within 5 s" >&2
    fi
    local processes
    processes=$(ps -e -o pid,ppid,stat,wchan:24,etime,time,args | awk -v top="$orca_namespace" '
        NR == 1 { print; next }
        { parent[$1] = $2; line[$1] = $0 }
        END { for (p in line) { for (q = p; q in parent && q != top; q = parent[q]) {}
                                if (q == top) print line[p] } }')
    echo "$processes" >&2
    local orca
    orca=$(awk '/python3 .*orca --debug-file/ { print $1; exit }' <<<"$processes")
    if [ -n "$orca" ] && kill -ABRT "$orca" 2>/dev/null; then
        sleep 2
        echo "where Orca was:" >&2
        tr -d '\r' <"$orca_record" | tail -n 40 >&2
    fi
    return 1
}

# Ends Orca, and all that it started, before the test ends. unshare ignores
# SIGTERM while it waits for the namespace, and passes nothing on: only its
# own end, by SIGKILL, ends what runs there (--kill-child).
end_orca() {
    kill -KILL "$orca_namespace" 2>/dev/null
    wait "$orca_namespace" 2>/dev/null
    orca_namespace=
}

# Every line that Orca has spoken so far, one a line.
spoken() {
    grep -a "SPEECH OUTPUT: " "$orca_record" | tr -d '\r' | sed "s/^.*SPEECH OUTPUT: '//; s/' *{.*\$//"
}
# Whether Orca has spoken a line holding TEXT, after the first N lines; a
# TEXT of several lines is any one of them.
says() { # n, text
    spoken | tail -n "+$(($1 + 1))" | grep -qF -- "$2"
}
# The lines of Orca's record that tell how it followed the desktop: each
# application that arrived, each window and focus event, which window it took
# as the active one and which events it dropped, and what it spoke; once
# each (Orca 48 says each event again with its priority).
orca_story() {
    tr -d '\r' <"$orca_record" | grep -a -E \
        -e 'EVENT MANAGER: object:children-changed:add for \[desktop frame' \
        -e 'EVENT MANAGER: (window:[a-z]+|object:state-changed:(active|focused)|focus:) for ' \
        -e 'active window|Ignoring event|SPEECH OUTPUT' |
        grep -a -v 'has priority level' | cut -c 1-240
}
# Checks that Orca speaks TEXT after the first N lines, within a few
# seconds, and says what it spoke.
check_heard() { # what, n, text
    local status
    wait_for says "$2" "$3"
    status=$?
    # For the log: what Orca was told and what it made of it, and what it
    # was doing when it fell silent.
    if [ "$status" -ne 0 ]; then
        orca_story | tail -n 60 | sed 's/^/  Orca saw: /' >&2
        tail -n 6 "$orca_record" | tr -d '\r' | sed 's/^/  Orca: /' >&2
    fi
    check "$1 ($(spoken | tail -n "+$(($2 + 1))" | tr '\n' '|'))" test "$status" -eq 0
}

# check and finish.
. "$(dirname "${BASH_SOURCE[0]}")/checks.sh"

# Waits for a started process to end, and gives its exit status.
exit_status_of() {
    timeout 20 tail --pid="$1" -f /dev/null
    wait "$1"
}
