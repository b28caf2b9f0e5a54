#!/usr/bin/env bash
# The house style, checked by the tools rather than by memory.
#
#   style.sh format SOURCE_DIR              every C++ file is as clang-format writes it
#   style.sh tidy SOURCE_DIR BUILD_DIR      every C++ file passes .clang-tidy's checks
set -uo pipefail
mode=$1
src=$(cd "$2" && pwd)
mapfile -t sources < <(find "$src"/app "$src"/game "$src"/window "$src"/pictures "$src"/tools \
    "$src"/tests "$src"/bench -name '*.cpp' -o -name '*.h' 2>/dev/null | sort)
echo "${#sources[@]} files"

case "$mode" in
format)
    exec clang-format --dry-run --Werror "${sources[@]}"
    ;;
tidy)
    build=$(cd "$3" && pwd)
    # Headers are checked through the files that include them.
    report=$(printf '%s\n' "${sources[@]}" | grep '\.cpp$' |
        xargs -P "$(nproc)" -n 1 clang-tidy -p "$build" --quiet 2>&1 |
        grep -vE '^[0-9]+ warnings? generated\.$|^Suppressed [0-9]+ warnings|^Use -header-filter')
    echo "$report"
    if grep -qE 'error:|warning:' <<<"$report"; then
        exit 1
    fi
    exit 0
    ;;
esac
