#!/usr/bin/env bash
# Started with no display of either kind named, as from a text console or a
# remote shell without X forwarding, the game says so in one line and exits
# with status 1, without the toolkit's abort.
#
#   no_display.sh PATH/TO/stop-game
set -uo pipefail
. "$(dirname "$0")/checks.sh"
game=$1
out=$(env -i HOME="$HOME" PATH="$PATH" "$game" 2>&1)
status=$?
echo "said: $out"
check "exit status 1 (was $status)" test "$status" -eq 1
check "one line" test "$(wc -l <<<"$out")" -eq 1
check "it says there is no display" grep -q 'no display' <<<"$out"
finish
