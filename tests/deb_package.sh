#!/usr/bin/env bash
# Builds the Debian package, unpacks it into a temporary folder, and checks
# what it holds and what it depends on.
#
#   deb_package.sh BUILD_DIR
set -uo pipefail
build=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failures=0
check() {
    local what=$1
    shift
    if "$@"; then echo "PASS: $what"; else echo "FAIL: $what"; failures=$((failures + 1)); fi
}

(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out") >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log"; echo "FAIL: cpack"; exit 1; }
deb=$(ls "$work"/out/*.deb)
check "one package built" test -f "$deb"
dpkg-deb -x "$deb" "$work/root"
root=$work/root/usr

check "the game in bin/" test -x "$root/bin/stop-game"
check "a desktop entry" test -f "$root/share/applications/org.stopgame.Stop.desktop"
check "the desktop entry is valid" desktop-file-validate "$root/share/applications/org.stopgame.Stop.desktop"
check "in the Game category" grep -qx 'Categories=Game;ArcadeGame;' "$root/share/applications/org.stopgame.Stop.desktop"
check "AppStream metadata" appstreamcli validate --no-net "$root/share/metainfo/org.stopgame.Stop.metainfo.xml"
for size in 48 64 128 256; do
    png=$root/share/icons/hicolor/${size}x${size}/apps/org.stopgame.Stop.png
    # PNG: width and height are big-endian at bytes 16 and 20.
    dims=$(od -An -tu1 -j 16 -N 8 "$png" 2>/dev/null | awk '{ print $3 * 256 + $4 "x" $7 * 256 + $8 }')
    check "a ${size} x ${size} icon" test "$dims" = "${size}x${size}"
done
unexpected=$(dpkg-deb -c "$deb" | awk '{ print $6 }' | grep -vE '/$' |
    grep -vE '^\./usr/(bin/stop-game|share/applications/org\.stopgame\.Stop\.desktop|share/metainfo/org\.stopgame\.Stop\.metainfo\.xml|share/icons/hicolor/[0-9]+x[0-9]+/apps/org\.stopgame\.Stop\.png)$')
check "nothing else${unexpected:+: $unexpected}" test -z "$unexpected"

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
check "depends on the Japanese fonts" grep -q 'fonts-ipafont-gothic' <<<"$depends"
check "depends on Qt Widgets, found by shlibdeps" grep -qE 'libqt6widgets6 \(>= [0-9.]+\)' <<<"$depends"
check "depends on the C library, found by shlibdeps" grep -qE 'libc6 \(>= [0-9.]+\)' <<<"$depends"

echo "$failures failed"
[ "$failures" -eq 0 ]
