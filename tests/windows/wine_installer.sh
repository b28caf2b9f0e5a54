#!/usr/bin/env bash
# The Windows installer, in a Wine prefix of its own, as on a machine that
# never had the game: installed silently (/S), the game started from where it
# was installed, found in the Start menu as STOP and in the list of installed
# programs, then uninstalled silently, leaving the prefix's files and
# registry as they were before.
#
#   wine_installer.sh PATH/TO/stop-game-VERSION-windows-x64.exe
set -uo pipefail
. "$(dirname "$0")/../sessions.sh"
. "$(dirname "$0")/../game.sh"
session_begin "$@"
installer=$(realpath "$1")
start_x11 || exit 1
export WINEPREFIX=$XDG_RUNTIME_DIR/prefix WINEDEBUG=-all
# Wine's menu builder copies a prefix's Start menu into the Linux desktop's
# menus and keeps its own records of that in the registry, on its own time;
# the Start menu itself is what is checked here.
export WINEDLLOVERRIDES=winemenubuilder.exe=d
wineboot --init >/dev/null 2>&1
wineserver -w
# The snapshot after the uninstall follows a restart of Windows (see below),
# so this one does too: a restart runs the start-up keys of the registry and
# makes those that the first start did not.
wineboot --restart >/dev/null 2>&1
wineserver -w

# Every file of the prefix but Wine's own, and every registry key.
snapshot() {
    (cd "$WINEPREFIX/drive_c" && find . -type f ! -path './windows/*' | sort)
    grep -h '^\[' "$WINEPREFIX"/*.reg | sed 's/ [0-9]*$//' | sort
}
snapshot >"$XDG_RUNTIME_DIR/before"

wine "$installer" /S >/dev/null 2>&1
status=$?
wineserver -w
check "the installer ends with status 0 (was $status)" test "$status" -eq 0
folder="$WINEPREFIX/drive_c/Program Files/STOP"
for file in stop-game.exe Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll libstdc++-6.dll \
    libgcc_s_seh-1.dll libwinpthread-1.dll platforms/qwindows.dll styles/qmodernwindowsstyle.dll \
    Uninstall.exe; do
    check "installed: Program Files/STOP/$file" test -f "$folder/$file"
done
menu=$(find "$WINEPREFIX/drive_c" -path '*Start Menu/Programs*' -name 'STOP.lnk' | head -n 1)
check "a Start-menu entry named STOP${menu:+ (${menu#"$WINEPREFIX/drive_c/"})}" test -n "$menu"
uninstall_key=$(awk '/^\[/ { key = $0 } /^"DisplayName"="STOP"$/ { print key }' "$WINEPREFIX/system.reg" |
    grep -i 'CurrentVersion.*Uninstall' | head -n 1)
check "in the list of installed programs as STOP${uninstall_key:+: $uninstall_key}" test -n "$uninstall_key"

wine "C:\\Program Files\\STOP\\stop-game.exe" &
pid=$!
kill_on_exit+=("$pid")
window=$(game_window stop-game.exe)
check "the installed game opens its window" test -n "$window"
check "titled STOP" titled_stop "$window"
[ -n "$window" ] && end_game "$pid" "$window" QUIT

wine "C:\\Program Files\\STOP\\Uninstall.exe" /S >/dev/null 2>&1
# The uninstaller runs on from a copy of itself in the temporary folder, which
# Windows removes at the next start, as it was asked to.
wineserver -w
check "the game's folder is gone" test ! -e "$folder"
wineboot --restart >/dev/null 2>&1
wineserver -w
snapshot >"$XDG_RUNTIME_DIR/after"
left=$(comm -13 "$XDG_RUNTIME_DIR/before" "$XDG_RUNTIME_DIR/after")
check "the uninstaller leaves nothing behind${left:+:
$left}" test -z "$left"
finish
