#!/usr/bin/env bash
# The house style, checked by the tools rather than by memory. Each check
# finds its files in the source tree for itself, outside the build folders.
#
#   style.sh format CLANG_FORMAT SOURCE_DIR   every C++ file in the tree is
#       as clang-format writes it. One version of clang-format on every
#       release (22, which Debian 12 and 13 both carry): each version lays out
#       some lines in its own way.
#   style.sh tidy CLANG_TIDY BUILD_DIR SOURCE_DIR program|tests   every C++
#       file of the program (outside tests/) or of the tests passes
#       CLANG_TIDY, with the settings of .clang-tidy and the build's commands
#   style.sh shell SHELLCHECK SOURCE_DIR   every shell script in the tree
#       passes SHELLCHECK, with the settings of .shellcheckrc
#   style.sh python PYFLAKES SOURCE_DIR   every Python file in the tree
#       passes PYFLAKES: no name unused, undefined or imported twice
#   style.sh missing TOOL   says that TOOL is missing and exits with 77, which
#       ctest counts as skipped
set -uo pipefail
usage() {
    echo "usage: style.sh format|tidy|shell|python TOOL [BUILD_DIR] SOURCE_DIR [program|tests]," \
        "or style.sh missing TOOL" >&2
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

# Every file of the source tree, outside the build folders (build*/, and
# obj-*/ where dpkg-buildpackage builds) and Git's own.
tree_files() { # source dir
    find "$1" -path "$1/build*" -prune -o -path "$1/obj-*" -prune -o -path "$1/.git" -prune -o \
        -type f -print | sort
}

case "$check" in
format)
    [ $# -eq 1 ] || usage
    src=$(cd "$1" && pwd)
    mapfile -t sources < <(tree_files "$src" | grep -E '\.(cpp|h)$')
    echo "${#sources[@]} files"
    exec "$tool" --dry-run --Werror "${sources[@]}"
    ;;
tidy)
    [ $# -eq 3 ] || usage
    build=$(cd "$1" && pwd) src=$(cd "$2" && pwd) part=$3
    # The C++ files at the top of each folder. Those further down
    # (bench/web/) are built for the browser alone, with its own compiler,
    # and the host's build has no commands for them.
    case "$part" in
    program | tests) ;;
    *) usage ;;
    esac
    mapfile -t sources < <(tree_files "$src" | awk -v src="$src/" -v part="$part" '{
        file = substr($0, length(src) + 1)
        if (file ~ /^[^\/]+\/[^\/]+\.cpp$/ && ((file ~ /^tests\//) == (part == "tests")))
            print }')
    echo "${#sources[@]} files"
    exec "$tool" -p "$build" --quiet "${sources[@]}"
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
    mapfile -t scripts < <(tree_files "$src" | while read -r f; do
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
