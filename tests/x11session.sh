# Helpers for the tests that run the real program on a virtual X server with
# a real window manager. Source it, then call x11_session "$@" first.

# Re-runs the calling script inside xvfb-run, with IceWM managing windows.
x11_session() {
    if [ "${1:-}" != --inside ]; then
        exec timeout 120 xvfb-run -a -s "-screen 0 1024x768x24" "$0" --inside "$@"
    fi
    export XDG_RUNTIME_DIR
    XDG_RUNTIME_DIR=$(mktemp -d)
    chmod 700 "$XDG_RUNTIME_DIR"
    unset QT_QPA_PLATFORM
    icewm >/dev/null 2>&1 &
    wm_pid=$!
    for _ in $(seq 100); do
        wmctrl -m >/dev/null 2>&1 && break
        sleep 0.1
    done
    kill_on_exit=("$wm_pid")
    trap 'kill "${kill_on_exit[@]}" 2>/dev/null; rm -rf "$XDG_RUNTIME_DIR"' EXIT
}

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

finish() {
    echo "$failures failed"
    [ "$failures" -eq 0 ]
}

# The game's window, once it is mapped.
game_window() {
    timeout 20 xdotool search --sync --onlyvisible --name '^STOP$' | head -n 1
}

# Clicks at x, y in the window's client area, in pixels.
click_at() {
    xdotool mousemove --window "$1" "$2" "$3" click 1
}

# How many pixels of the rectangle x, y, w, h of the window are not white.
ink_in() {
    local window=$1 x=$2 y=$3 w=$4 h=$5 file
    file=$(mktemp)
    xwd -silent -id "$window" -out "$file"
    # XWD header: big-endian 32-bit fields; pixels follow the header and colour map.
    local fields header_size bits_per_pixel bytes_per_line ncolors
    read -r -a fields <<<"$(od -An -v -tu4 --endian=big -N 100 "$file" | tr -s ' \n' ' ')"
    header_size=${fields[0]}
    bits_per_pixel=${fields[11]}
    bytes_per_line=${fields[12]}
    ncolors=${fields[19]}
    if [ "$bits_per_pixel" -ne 32 ]; then
        echo "unexpected $bits_per_pixel bits per pixel" >&2
        rm -f "$file"
        echo 0
        return
    fi
    local data=$((header_size + ncolors * 12)) ink=0 row
    for ((row = y; row < y + h; row++)); do
        # Each pixel is 4 bytes; count those whose blue, green or red byte is below 0xff.
        ink=$((ink + $(od -An -v -tx1 -j $((data + row * bytes_per_line + x * 4)) -N $((w * 4)) "$file" |
            tr -s ' \n' '\n' | grep -v '^$' | awk 'NR % 4 != 0 && $1 != "ff" { n++ } NR % 4 == 0 { } END { print n + 0 }')))
    done
    rm -f "$file"
    echo "$ink"
}
