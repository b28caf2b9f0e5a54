# shellcheck shell=bash
# What every test script reports with: one PASS or FAIL line a check, and a
# closing count. Source it, check, and end with finish.

passes=0
failures=0

check() { # description, then a command that must succeed
    local what=$1
    shift
    if "$@"; then
        echo "PASS: $what"
        passes=$((passes + 1))
    else
        echo "FAIL: $what"
        failures=$((failures + 1))
    fi
}

finish() {
    echo "$passes passed, $failures failed"
    [ "$failures" -eq 0 ]
}
