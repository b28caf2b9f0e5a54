#!/usr/bin/env bash
# The house style, checked by the tool rather than by memory: every C++ file
# is as clang-format writes it. One version of clang-format on every release
# (22, which Debian 12 and 13 both carry): each version lays out some lines
# in its own way.
#
#   style.sh format SOURCE_DIR CLANG_FORMAT
set -uo pipefail
[ "${1:-}" = format ] && [ $# -eq 3 ] || { echo "usage: style.sh format SOURCE_DIR CLANG_FORMAT" >&2; exit 2; }
src=$(cd "$2" && pwd)
mapfile -t sources < <(find "$src"/app "$src"/game "$src"/window "$src"/pictures "$src"/clock "$src"/platform "$src"/tools \
    "$src"/tests "$src"/bench -name '*.cpp' -o -name '*.h' 2>/dev/null | sort)
echo "${#sources[@]} files"
exec "$3" --dry-run --Werror "${sources[@]}"
