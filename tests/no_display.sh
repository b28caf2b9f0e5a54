#!/usr/bin/env bash
# Started with no display of either kind named, as from a text console or a
# remote shell without X forwarding, the game says so in one line and exits
# with status 1, without the toolkit's abort.
#
#   no_display.sh PATH/TO/stop-game
set -uo pipefail
game=$1
out=$(env -i HOME="$HOME" PATH="$PATH" "$game" 2>&1)
status=$?
echo "said: $out"
failures=0
[ "$status" -eq 1 ] || { echo "FAIL: exit status 1 (was $status)"; failures=1; }
[ "$(wc -l <<<"$out")" -eq 1 ] || { echo "FAIL: one line"; failures=1; }
grep -q 'no display' <<<"$out" || { echo "FAIL: it says there is no display"; failures=1; }
echo "$failures failed"
[ "$failures" -eq 0 ]
