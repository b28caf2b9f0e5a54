#!/usr/bin/env bash
# The game as a web page, in real browsers: Debian's Chromium, Firefox ESR
# and WebKitGTK load the folder from nginx on this machine, served as the
# game's own nginx.conf serves it, and play it as a player would, from
# screenshots and input at pixel positions, on a desktop's screen and on a
# phone's (tests/web/page.py); and Orca, the screen reader, reading Firefox
# (tests/web/orca.sh).
#
#   browser.sh FOLDER SCREENSHOT [ENGINE...]
#
# FOLDER is the folder to serve (build-web/STOP); SCREENSHOT is the desktop
# game's tools/screenshot, which draws the window that the page must match.
# ENGINE is chromium, firefox or webkit; all three unless named.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
folder=$(cd "$1" && pwd)
screenshot=$(realpath "$2")
shift 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
HOME=$work PYTHONPATH=$here/.. /usr/bin/python3 "$here/page.py" "$folder" "$work" "$screenshot" "$@"
status=$?
# And Orca, reading Firefox, where Firefox is among the engines tested.
if [ $# -eq 0 ] || [[ " $* " == *" firefox "* ]]; then
    "$here/orca.sh" "$folder" || status=1
fi
exit "$status"
