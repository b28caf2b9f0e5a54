#!/usr/bin/env bash
# The real program, traced while a round is played and ended by QUIT: it
# opens no file for writing, creates or removes nothing, and opens no network
# socket. Its only connection is the one to the X display.
#
# The session here has no message bus, as a bare X session or a remote
# display has none, and the machine has dbus-x11, with which the bus library
# could start one of its own: the game starts no program, so no bus, and
# leaves its home folder as it found it.
#
#   no_writes.sh PATH/TO/stop-game
set -uo pipefail
. "$(dirname "$0")/sessions.sh"
session_begin "$@"
start_x11 || exit 1
game=$1

log=$(mktemp)
# LeakSanitizer cannot run under a tracer; the untraced real-process test checks leaks.
ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" strace -f -qq -o "$log" \
    -e trace=open,openat,creat,truncate,mkdir,mkdirat,rmdir,rename,renameat,renameat2,unlink,unlinkat,link,linkat,symlink,symlinkat,socket,connect,bind,execve \
    "$game" &
tracer=$!
window=$(game_window)
check "the window appears" test -n "$window"
play_round "$window"
click_at "$window" $QUIT
timeout 20 tail --pid="$tracer" -f /dev/null
wait "$tracer"
check "the traced game exits with status 0" test $? -eq 0
check "the trace saw files opened" grep -q 'openat(' "$log"

writes=$(grep -E '(open|openat)\(' "$log" | grep -E 'O_WRONLY|O_RDWR|O_CREAT|O_TRUNC|O_APPEND' | grep -v '"/dev/null"')
check "no file opened for writing${writes:+: $writes}" test -z "$writes"

changes=$(grep -E '(creat|truncate|mkdir|mkdirat|rmdir|rename|renameat|renameat2|unlink|unlinkat|link|linkat|symlink|symlinkat)\(' "$log" | grep -E '= 0$')
check "nothing created, renamed or removed${changes:+: $changes}" test -z "$changes"

sockets=$(grep -E 'socket\(' "$log" | grep -v 'socket(AF_UNIX')
check "no network socket${sockets:+: $sockets}" test -z "$sockets"

peers=$(grep -E '(connect|bind)\(' "$log" | grep -vE 'sun_path=@?"/tmp/\.X11-unix/X[0-9]+"')
check "no connection but the display's${peers:+: $peers}" test -z "$peers"

check "dbus-x11 is installed, so a bus could have been started" test -x /usr/bin/dbus-launch
programs=$(grep -E 'execve\(' "$log" | grep -v "execve(\"$game\"")
check "no program started${programs:+: $programs}" test -z "$programs"
left=$(find "$HOME" -mindepth 1)
check "the home folder is untouched${left:+: $left}" test -z "$left"

rm -f "$log"
finish
