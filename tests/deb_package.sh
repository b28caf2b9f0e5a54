#!/usr/bin/env bash
# Builds the Debian source and binary packages as Debian builds them
# (tools/debpackage: dpkg-buildpackage from debian/), unpacks the game's .deb
# into a temporary folder, and checks what it holds and what it depends on,
# and that Debian's own package checker passes the .deb and the .dsc. A plain
# install into a prefix must give the same files.
#
#   deb_package.sh BUILD_DIR
#
# The widget tests are not run again in the package's build
# (DEB_BUILD_OPTIONS=nocheck): the suite that runs this test runs them.
set -uo pipefail
build=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
out=$work/out

. "$(dirname "$0")/checks.sh"

DEB_BUILD_OPTIONS="nocheck parallel=$(nproc)" "$(dirname "$0")/../tools/debpackage" "$out" >"$work/build.log" 2>&1 ||
    { cat "$work/build.log"; echo "FAIL: tools/debpackage"; exit 1; }
deb=$(ls "$out"/stop-game_*.deb)
check "one package built" test -f "$deb"
check "...from a source package" test -f "$(ls "$out"/stop-game_*.dsc)"
dpkg-deb -x "$deb" "$work/root"
root=$work/root/usr

# Every file, and nothing else.
expected="./usr/games/stop-game
./usr/share/applications/org.stopgame.Stop.desktop
./usr/share/doc/stop-game/changelog.gz
./usr/share/doc/stop-game/copyright
./usr/share/icons/hicolor/128x128/apps/org.stopgame.Stop.png
./usr/share/icons/hicolor/256x256/apps/org.stopgame.Stop.png
./usr/share/icons/hicolor/48x48/apps/org.stopgame.Stop.png
./usr/share/icons/hicolor/64x64/apps/org.stopgame.Stop.png
./usr/share/man/man6/stop-game.6.gz
./usr/share/metainfo/org.stopgame.Stop.metainfo.xml"
files=$(dpkg-deb -c "$deb" | awk '{ print $6 }' | grep -v '/$' | sort)
check "the file list${files:+:
$files}" test "$files" = "$expected"

check "the game in games/, as Debian keeps games" test -x "$root/games/stop-game"
check "the desktop entry is valid" desktop-file-validate "$root/share/applications/org.stopgame.Stop.desktop"
check "in the Game category" grep -qx 'Categories=Game;ArcadeGame;' "$root/share/applications/org.stopgame.Stop.desktop"
# The menu starts the game by name: on Debian games/ is on every user's PATH.
exec_line=$(sed -n 's/^Exec=//p' "$root/share/applications/org.stopgame.Stop.desktop")
login_path=$(sed -n 's/^ENV_PATH[[:space:]]*PATH=//p' /etc/login.defs)
check "the menu's command ($exec_line) is found on a user's PATH ($login_path)" \
    test "$(PATH=${login_path//\/usr/$root} command -v "$exec_line")" = "$root/games/stop-game"
check "AppStream metadata" "$(dirname "$0")/appstream.sh" "$root/share/metainfo/org.stopgame.Stop.metainfo.xml" >/dev/null
for size in 48 64 128 256; do
    png=$root/share/icons/hicolor/${size}x${size}/apps/org.stopgame.Stop.png
    # PNG: width and height are big-endian at bytes 16 and 20.
    dims=$(od -An -tu1 -j 16 -N 8 "$png" 2>/dev/null | awk '{ print $3 * 256 + $4 "x" $7 * 256 + $8 }')
    check "a ${size} x ${size} icon" test "$dims" = "${size}x${size}"
done

# The manual page: section 6, the games, and it renders without a warning.
man_warnings=$(MANWIDTH=80 man --warnings -l "$root/share/man/man6/stop-game.6.gz" 2>&1 >/dev/null)
check "the manual page renders cleanly${man_warnings:+: $man_warnings}" test -z "$man_warnings"
check "the manual page names the game" bash -c "zcat '$root/share/man/man6/stop-game.6.gz' | grep -q '^stop-game \\\\- '"

# The release history is the package's: its newest entry is this version.
version=$(dpkg-deb -f "$deb" Version)
zcat "$root/share/doc/stop-game/changelog.gz" >"$work/changelog"
check "the changelog's newest entry is version $version" \
    test "$(dpkg-parsechangelog -l "$work/changelog" -S Version)" = "$version"
check "the copyright file is machine-readable" \
    grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' "$root/share/doc/stop-game/copyright"

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
check "depends on the Japanese fonts" grep -q 'fonts-ipafont-gothic' <<<"$depends"
check "depends on Qt's Wayland plugin" grep -q 'qt6-wayland' <<<"$depends"
check "depends on Qt Widgets, found by shlibdeps" grep -qE 'libqt6widgets6 \(>= [0-9.]+\)' <<<"$depends"
check "depends on the C library, found by shlibdeps" grep -qE 'libc6 \(>= [0-9.]+\)' <<<"$depends"

# No made-up address anywhere: mail goes to the reserved .invalid domain until
# the owner fills in a real one, and no web address is given at all.
check "no Homepage field" test -z "$(dpkg-deb -f "$deb" Homepage)"
invented=$(grep -rIlE 'https?://[^ ]*stopgame|@stopgame' "$work/root")
check "no invented address in the files${invented:+: $invented}" test -z "$invented"

# Debian's package checker, over everything the build made: the source
# package and the binary ones. No error and no warning, but one: Debian 13's
# lintian warns of appstream-metadata-validation-failed for every finding of
# its appstreamcli, url-homepage-missing included; that warning passes only
# while the package's tree, validated as lintian validates it, has no other.
changes=$(ls "$out"/stop-game_*.changes)
lintian --fail-on none --display-info "$changes" >"$work/lintian.log" 2>&1
status=$?
echo "lintian: $(grep -v 'running with root privileges' "$work/lintian.log" || echo no tags)"
check "lintian ran (status $status)" test "$status" -eq 0
check "...which named the .dsc and the .deb to it" \
    bash -c "grep -q ' stop-game_[^ ]*\.dsc\$' '$changes' && grep -q ' stop-game_[^ ]*_amd64\.deb\$' '$changes'"
tags=$(sed -nE 's/^[EW]: [^ ]+: ([^ ]+).*/\1/p' "$work/lintian.log" | sort -u)
unexpected=$(grep -vx appstream-metadata-validation-failed <<<"$tags")
check "lintian: no error and no warning${unexpected:+: $unexpected}" test -z "$unexpected"
if grep -qx appstream-metadata-validation-failed <<<"$tags"; then
    check "lintian's AppStream warning comes from url-homepage-missing alone" \
        "$(dirname "$0")/appstream.sh" "$work/root"
fi

# A plain install into a prefix lays out the very same files.
DESTDIR="$work/plain" cmake --install "$build" --prefix /usr >/dev/null
plain=$(cd "$work/plain" && find . -type f | sort)
check "cmake --install gives the package's files" test "$plain" = "$expected"

finish
