#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# tavrow's command line without a display: --help and --version print and exit 0, a
# refused option exits 2 with the GNU form of the refusal, and no display at all is said.
set -u
tavrow=$1
fail() { echo "FAIL: $*"; exit 1; }
nodisplay() { env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$tavrow" "$@"; }

out=$(nodisplay --help) || fail "--help exited $?"
grep -q '^Usage: tavrow \[options\] \[FILE\]' <<<"$out" || fail "--help printed: $out"
grep -q -- '--run' <<<"$out" || fail "--help does not name --run"
[ "$(nodisplay -h | head -1)" = "$(head -1 <<<"$out")" ] || fail "-h differs from --help"
out=$(nodisplay --version) || fail "--version exited $?"
[[ $(head -1 <<<"$out") =~ ^tavrow\ [0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "--version printed: $out"
grep -q 'GPL' <<<"$out" || fail "--version shows no licence: $out"
err=$(nodisplay 2>&1); rc=$?
[ $rc -eq 1 ] || fail "without a display: exit $rc"
grep -q 'no display' <<<"$err" || fail "without a display: $err"
err=$(QT_QPA_PLATFORM=offscreen "$tavrow" --bogus 2>&1); rc=$?
[ $rc -eq 2 ] || fail "--bogus: exit $rc"
grep -q "unrecognized option '--bogus'" <<<"$err" || fail "--bogus: $err"
err=$(QT_QPA_PLATFORM=offscreen "$tavrow" --run 2>&1); rc=$?
[ $rc -eq 2 ] || fail "--run without a file: exit $rc"
echo "command line: ok"
