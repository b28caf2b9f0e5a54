#!/usr/bin/env bash
# The game as a web page, in a real browser: Debian's Chromium, headless,
# driven by Selenium, loads the folder from a web server on this machine and
# is played as a player would, from screenshots and input at pixel positions.
#
#   browser.sh FOLDER SCREENSHOT
#
# FOLDER is the folder to serve (build-web/STOP); SCREENSHOT is the desktop
# game's tools/screenshot, which draws the window that the page must match.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
folder=$(cd "$1" && pwd)
screenshot=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The window as the desktop game draws it, at one and two device pixels to
# the pixel, with its Japanese fonts.
for scale in 1 2; do
    QT_QPA_PLATFORM=offscreen QT_SCALE_FACTOR=$scale XDG_RUNTIME_DIR=$work \
        "$screenshot" "$work/desktop-$scale.png" ||
        { echo "FAIL: the desktop game's window could not be drawn"; echo "0 passed, 1 failed"; exit 1; }
done
HOME=$work /usr/bin/python3 "$here/page.py" "$folder" "$work"
