#!/usr/bin/env bash
# The version said once: the build's own (CMake's project(VERSION)) is the
# newest entry of the release history, debian/changelog, with that entry's
# date; the AppStream metadata's newest release and the manual page say the
# same version and date. The Windows version information is made from the
# build's version as it is built.
#
#   version.sh PROJECT_VERSION SOURCE_DIR
set -uo pipefail
. "$(dirname "$0")/checks.sh"
version=$1
source=$2

changelog=$source/debian/changelog
released=$(dpkg-parsechangelog -l "$changelog" -S Version)
# Debian's revision, after the last hyphen, is the package's own.
check "the changelog's newest entry is version $version (is $released)" test "${released%-*}" = "$version"
date=$(date -u -d "$(dpkg-parsechangelog -l "$changelog" -S Date)" +%F)
echo "version $version of $date"

metainfo=$(ls "$source"/app/desktop/*.metainfo.xml)
newest=$(grep -m 1 -o '<release [^>]*>' "$metainfo")
check "the AppStream metadata's newest release is $version of $date ($newest)" \
    test "$newest" = "<release version=\"$version\" date=\"$date\"/>"

title=$(grep -m 1 '^\.TH ' "$source/app/doc/stop-game.6")
check "the manual page is of $version and $date ($title)" \
    test "$title" = ".TH STOP-GAME 6 $date \"stop-game $version\" \"Games Manual\""
finish
