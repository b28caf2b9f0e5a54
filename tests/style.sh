#!/usr/bin/env bash
# The house style, checked by the tool rather than by memory: every C++ file
# is as clang-format writes it. (clang-tidy runs as one test per file.)
#
#   style.sh format SOURCE_DIR
set -uo pipefail
[ "${1:-}" = format ] || { echo "usage: style.sh format SOURCE_DIR" >&2; exit 2; }
src=$(cd "$2" && pwd)
mapfile -t sources < <(find "$src"/app "$src"/game "$src"/window "$src"/pictures "$src"/tools \
    "$src"/tests "$src"/bench -name '*.cpp' -o -name '*.h' 2>/dev/null | sort)
echo "${#sources[@]} files"
exec clang-format --dry-run --Werror "${sources[@]}"
