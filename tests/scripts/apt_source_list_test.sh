#!/usr/bin/env bash
# scripts/apt-source-list on a one-line style and a deb822 style sample, and
# on this machine's own configuration: the source entries name the same
# archives as the binary ones, nothing else, and the input is left alone.
set -euo pipefail
tool=${1:?usage: apt_source_list_test.sh scripts/apt-source-list}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# One-line style, with options, comments, an existing deb-src line and a
# file of another suffix, which apt ignores too.
mkdir -p "$work/lines/sources.list.d"
cat >"$work/lines/sources.list" <<'LIST'
# the main archive
deb [signed-by=/usr/share/keyrings/archive.gpg] file:/archive/debian bookworm main contrib
deb-src file:/archive/debian bookworm main
  deb file:/archive/debian bookworm-updates main
LIST
echo 'deb [arch=amd64] file:/other/repo stable main' >"$work/lines/sources.list.d/other.list"
echo 'deb file:/ignored/repo stable main' >"$work/lines/sources.list.d/old.list.disabled"
"$tool" "$work/lines" "$work/lines-out"
expected='deb-src [signed-by=/usr/share/keyrings/archive.gpg] file:/archive/debian bookworm main contrib
deb-src file:/archive/debian bookworm-updates main
deb-src [arch=amd64] file:/other/repo stable main'
[ "$(cat "$work/lines-out/sources.list")" = "$expected" ] || fail "one-line style gave: $(cat "$work/lines-out/sources.list")"

# deb822 style: a binary stanza, one already for sources only, a disabled
# one, and one with a key given inline over several lines.
mkdir -p "$work/stanzas/sources.list.d"
cat >"$work/stanzas/sources.list.d/debian.sources" <<'SOURCES'
Types: deb
# a mirror
URIs: file:/archive/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/archive.gpg

Types: deb-src
URIs: file:/sources-only/debian
Suites: bookworm
Components: main

Types: deb
URIs: file:/disabled/debian
Suites: bookworm
Components: main
Enabled: no

Types: deb deb-src
URIs: file:/inline/debian
Suites: bookworm-security
Components: main non-free
Signed-By:
 -----BEGIN PGP PUBLIC KEY BLOCK-----
 .
 mQINBGNot
 -----END PGP PUBLIC KEY BLOCK-----
SOURCES
"$tool" "$work/stanzas" "$work/stanzas-out"
expected='URIs: file:/archive/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/archive.gpg
Types: deb-src

URIs: file:/inline/debian
Suites: bookworm-security
Components: main non-free
Signed-By:
 -----BEGIN PGP PUBLIC KEY BLOCK-----
 .
 mQINBGNot
 -----END PGP PUBLIC KEY BLOCK-----
Types: deb-src'
[ "$(cat "$work/stanzas-out/parts/debian.sources")" = "$expected" ] ||
  fail "deb822 style gave: $(cat "$work/stanzas-out/parts/debian.sources")"
[ ! -s "$work/stanzas-out/sources.list" ] || fail "deb822 samples gave one-line entries"

# No archive at all is an error, not an empty list.
mkdir -p "$work/none/sources.list.d"
if "$tool" "$work/none" "$work/none-out" 2>/dev/null; then fail "a machine without archives was accepted"; fi

# This machine: the list names archives the machine itself uses, and only
# source entries.
if [ -d /etc/apt ]; then
  before=$(find /etc/apt -type f -exec sha256sum {} + | sort)
  "$tool" /etc/apt "$work/machine"
  [ "$before" = "$(find /etc/apt -type f -exec sha256sum {} + | sort)" ] || fail "/etc/apt was changed"
  machine_uris=$({ cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources 2>/dev/null ||
                   true; } | grep -o '[a-z+]*://[^ ]*' | sort -u)
  written_uris=$({ cat "$work/machine/sources.list" "$work/machine/parts"/*.sources 2>/dev/null || true; } |
                   grep -o '[a-z+]*://[^ ]*' | sort -u)
  [ -n "$written_uris" ] || fail "no archive was written for this machine"
  for uri in $written_uris; do
    grep -qxF "$uri" <<<"$machine_uris" || fail "$uri is not an archive of this machine"
  done
  if grep -hq '^deb \|^Types: deb$' "$work/machine/sources.list" "$work/machine/parts"/* 2>/dev/null; then
    fail "binary entries were written for this machine"
  fi
fi

if ((failures)); then exit 1; fi
echo "apt-source-list: all cases pass"
