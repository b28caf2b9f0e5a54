# shellcheck shell=bash
# The design that the tests hold the game to (design.txt), for the shell
# scripts: the client area and each control, in pixels of the client area.
design_file=$(dirname "${BASH_SOURCE[0]}")/design.txt
# At 96 dots per inch, 15 twips make a pixel.
readonly TWIPS_PER_PIXEL=15

# A line of the design, as the words after its first: the line that starts
# with KIND, and then NAME if one is given.
design_line() { # kind [name]
    awk -v kind="$1" -v name="${2-}" '$1 == kind && (name == "" || $2 == name) {
        $1 = ""; if (name != "") $2 = ""; sub(/^ +/, ""); print; found = 1; exit }
        END { exit !found }' "$design_file"
}

read -r CLIENT_WIDTH CLIENT_HEIGHT _ <<<"$(design_line window)"
CLIENT_WIDTH=$((CLIENT_WIDTH / TWIPS_PER_PIXEL)) CLIENT_HEIGHT=$((CLIENT_HEIGHT / TWIPS_PER_PIXEL))
# shellcheck disable=SC2034 # for the tests that source this
readonly CLIENT_WIDTH CLIENT_HEIGHT CLIENT_SIZE=${CLIENT_WIDTH}x$CLIENT_HEIGHT

# A control's rectangle, as X Y WIDTH HEIGHT.
design_rect() {
    local line left top width height
    line=$(design_line control "$1") || { echo "design.sh: no control $1 in $design_file" >&2; return 1; }
    read -r left top width height _ <<<"$line"
    echo "$((left / TWIPS_PER_PIXEL)) $((top / TWIPS_PER_PIXEL))" \
        "$((width / TWIPS_PER_PIXEL)) $((height / TWIPS_PER_PIXEL))"
}

# Where a click on a control lands: its centre, as X Y.
design_centre() {
    local x y w h
    read -r x y w h <<<"$(design_rect "$1")"
    echo "$((x + w / 2)) $((y + h / 2))"
}

# Inside a control's border: its rectangle less a pixel all round.
design_inside() {
    local x y w h
    read -r x y w h <<<"$(design_rect "$1")"
    echo "$((x + 1)) $((y + 1)) $((w - 2)) $((h - 2))"
}

# The text a control shows as designed.
design_text() {
    local words
    read -r -a words <<<"$(design_line control "$1")"
    echo "${words[*]:4}"
}
