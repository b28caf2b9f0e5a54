#!/usr/bin/env bash
# The AppStream metadata, as appstreamcli validates it on Debian 12 (0.16)
# and Debian 13 (1.x). Every finding fails, but for those named here:
#   - url-homepage-missing (1.x): the project has no homepage yet; the owner
#     adds it with the licence;
#   - unknown-tag developer (before 1.0): the <developer> form that 1.x asks
#     for is newer than 0.16, which reads past it.
#
#   appstream.sh METAINFO.xml|TREE
#
# A folder is validated as the tree of an installed package, as lintian does.
set -uo pipefail
command=validate
[ -d "$1" ] && command=validate-tree
report=$(appstreamcli "$command" --no-net --explain "$1" 2>&1)
echo "$report"
version=$(appstreamcli --version | grep -o '[0-9][0-9.]*' | head -n 1)
allowed='url-homepage-missing'
[ "${version%%.*}" -ge 1 ] || allowed+='|unknown-tag developer'

. "$(dirname "$0")/checks.sh"
check "appstreamcli $version gave its verdict" grep -qE 'Validation (was successful|failed)' <<<"$report"
# A finding: "W: org.stopgame.Stop:LINE: TAG [WHAT]".
findings=$(sed -nE 's/^[EWI]: [^:]*:[^:]*: //p' <<<"$report")
unexpected=$(grep -vxE "$allowed" <<<"$findings")
check "no finding but those named (${allowed//|/, })${unexpected:+: $unexpected}" test -z "$unexpected"
finish
