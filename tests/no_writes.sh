#!/usr/bin/env bash
# The real program, traced while a round is played and ended by QUIT: it
# opens no file for writing, creates or removes nothing, opens no network
# socket and says nothing on the terminal. Its only connection is the one to
# the X display. So too where the session names no runtime folder of the
# user's own.
#
# The session here has no message bus, as a bare X session or a remote
# display has none, and the machine has dbus-x11, with which the bus library
# could start one of its own: the game starts no program, so no bus, and
# leaves its home folder as it found it.
#
#   no_writes.sh PATH/TO/stop-game
set -uo pipefail
. "$(dirname "$0")/sessions.sh"
. "$(dirname "$0")/game.sh"
begin_x11_test "$@"

# Plays a round under the tracer and checks the trace; the environment given
# is the session's, changed by the assignments given ("NAME=value", or "-NAME"
# to leave NAME out).
traced_round() { # what, assignments...
    local what=$1 log errors tracer assignment
    shift
    local environment=()
    for assignment in "$@"; do
        case "$assignment" in
        -*) environment+=(-u "${assignment#-}") ;;
        *) environment+=("$assignment") ;;
        esac
    done
    log=$(mktemp)
    errors=$(mktemp)
    # LeakSanitizer cannot run under a tracer; the untraced real-process test checks leaks.
    env "${environment[@]}" ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
        strace -f -qq -o "$log" \
        -e trace=open,openat,creat,truncate,mkdir,mkdirat,rmdir,rename,renameat,renameat2,unlink,unlinkat,link,linkat,symlink,symlinkat,socket,connect,bind,execve \
        "$game" 2>"$errors" &
    tracer=$!
    window=$(game_window)
    check "$what: the window appears" test -n "$window"
    play_round "$window"
    click_at "$window" "${QUIT[@]}"
    exit_status_of "$tracer"
    check "$what: the traced game exits with status 0" test $? -eq 0
    check "$what: the trace saw files opened" grep -q 'openat(' "$log"

    local writes changes sockets peers programs said
    writes=$(grep -E '(open|openat)\(' "$log" | grep -E 'O_WRONLY|O_RDWR|O_CREAT|O_TRUNC|O_APPEND' | grep -v '"/dev/null"')
    check "$what: no file opened for writing${writes:+: $writes}" test -z "$writes"

    changes=$(grep -E '(creat|truncate|mkdir|mkdirat|rmdir|rename|renameat|renameat2|unlink|unlinkat|link|linkat|symlink|symlinkat)\(' "$log" | grep -E '= 0$')
    check "$what: nothing created, renamed or removed${changes:+: $changes}" test -z "$changes"

    sockets=$(grep -E 'socket\(' "$log" | grep -v 'socket(AF_UNIX')
    check "$what: no network socket${sockets:+: $sockets}" test -z "$sockets"

    # Without a runtime folder, the toolkit looks the user's name up, and the C
    # library asks the name service's cache, where one runs, before the files.
    peers=$(grep -E '(connect|bind)\(' "$log" | grep -vE 'sun_path=@?"/tmp/\.X11-unix/X[0-9]+"' |
        grep -v 'sun_path="/var/run/nscd/socket"')
    check "$what: no connection but the display's${peers:+: $peers}" test -z "$peers"

    programs=$(grep -E 'execve\(' "$log" | grep -v "execve(\"$game\"")
    check "$what: no program started${programs:+: $programs}" test -z "$programs"

    said=$(grep -v '^strace: ' "$errors")
    check "$what: nothing said on the terminal${said:+: $said}" test -z "$said"
    rm -f "$log" "$errors"
}

check "dbus-x11 is installed, so a bus could have been started" test -x /usr/bin/dbus-launch
traced_round "in the session"
# As after su, or in some remote sessions: no runtime folder named, or one
# that belongs to someone else. The toolkit would make one in the temporary
# folder.
temporary=$(mktemp -d)
traced_round "without a runtime folder" -XDG_RUNTIME_DIR TMPDIR="$temporary"
traced_round "with another's runtime folder" XDG_RUNTIME_DIR=/ TMPDIR="$temporary"
made=$(find "$temporary" -mindepth 1)
check "nothing made in the temporary folder${made:+: $made}" test -z "$made"
rm -rf "$temporary"
left=$(find "$HOME" -mindepth 1)
check "the home folder is untouched${left:+: $left}" test -z "$left"

finish
