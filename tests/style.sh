#!/usr/bin/env bash
# The house style, checked by the tools rather than by memory.
#
#   style.sh format CLANG_FORMAT FOLDER...   every C++ file in the folders is
#       as clang-format writes it. One version of clang-format on every
#       release (22, which Debian 12 and 13 both carry): each version lays out
#       some lines in its own way.
#   style.sh shell SHELLCHECK SOURCE_DIR   every shell script in the tree
#       passes SHELLCHECK, with the settings of .shellcheckrc
#   style.sh python PYFLAKES SOURCE_DIR   every Python file in the tree
#       passes PYFLAKES: no name unused, undefined or imported twice
#   style.sh missing TOOL   says that TOOL is missing and exits with 77, which
#       ctest counts as skipped
set -uo pipefail
usage() {
    echo "usage: style.sh format|shell|python TOOL FOLDER..., or style.sh missing TOOL" >&2
    exit 2
}
[ $# -ge 2 ] || usage
if [ "$1" = missing ]; then
    echo "skipped: $2 is not installed; tools/setup test installs it"
    exit 77
fi
[ $# -ge 3 ] || usage
check=$1 tool=$2
shift 2
case "$check" in
format)
    mapfile -t sources < <(find "$@" -name '*.cpp' -o -name '*.h' | sort)
    echo "${#sources[@]} files"
    exec "$tool" --dry-run --Werror "${sources[@]}"
    ;;
shell | python)
    [ $# -eq 1 ] || usage
    src=$(cd "$1" && pwd)
    # Scripts by their name or by their first line: sessions.sh, which the
    # tests source, says its shell in a directive; tools/subsetfont is Python.
    if [ "$check" = shell ]; then
        suffix=sh interpreter='(ba)?sh' what=scripts
    else
        suffix=py interpreter='python3?' what="Python files"
    fi
    mapfile -t scripts < <(find "$src" -path "$src/build*" -prune -o -path "$src/obj-*" -prune -o -path "$src/.git" -prune -o \
        -type f -print | sort | while read -r f; do
        case "$f" in
        *."$suffix") echo "$f" ;;
        *.cpp | *.h | *.sh | *.py | *.md | *.txt | *.png | *.bmp | *.xml) ;;
        *) head -c 64 "$f" 2>/dev/null | head -n 1 | grep -qE "^#!.*\b$interpreter\b" && echo "$f" ;;
        esac
    done)
    echo "${#scripts[@]} $what"
    cd "$src" && exec "$tool" "${scripts[@]}"
    ;;
*) usage ;;
esac
