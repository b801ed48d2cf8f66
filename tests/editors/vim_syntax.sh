#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Vim files load without errors in a Vim with syntax (vim -es): a .tvr file gets the
# filetype tavro and its syntax, and each class of token its group.
# Usage: vim_syntax.sh EDITORS_DIR
set -euo pipefail
vimdir=$(cd "$1/vim" && pwd)
command -v vim >/dev/null || { echo "vim not found: the Vim test is skipped"; exit 77; }
vim --version | grep -q '+syntax' || { echo "this vim has no syntax: the Vim test is skipped"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Each line of the table: line, column, the group expected there.
cat >"$work/prog.tvr" <<'TVR'
x' := abs(-2.5e1) + 12 with 3;
if s = om then print "a\tb" ; end;
t := 'it' $ a comment
!echo on
y := .5 + [1..2];
TVR
cat >"$work/want" <<'WANT'
1 1 tavroIdentifier
1 4 tavroOperator
1 7 tavroBuiltin
1 12 tavroFloat
1 24 tavroOperatorWord
2 1 tavroKeyword
2 8 tavroConstant
2 22 tavroString
2 24 tavroEscape
3 6 tavroString
3 11 tavroComment
4 1 tavroDirective
5 6 tavroFloat
5 12 tavroInteger
5 13 tavroOperator
WANT

vim -Nu NONE -i NONE -es --cmd "set rtp^=$vimdir" \
  -c 'filetype plugin on' -c 'syntax on' -c "edit $work/prog.tvr" \
  -c "let out = [&filetype, get(b:, 'current_syntax', ''), v:errmsg]" \
  -c "for l in readfile('$work/want') | let [n, c, g] = split(l) | call add(out, l . ' ' . synIDattr(synID(n, c, 1), 'name')) | endfor" \
  -c "call writefile(out, '$work/got')" -c 'qa!' </dev/null >"$work/log" 2>&1 || true

[ -f "$work/got" ] || { echo "vim wrote nothing:"; cat "$work/log"; exit 1; }
fail=0
mapfile -t got <"$work/got"
[ "${got[0]}" = tavro ] || { echo "filetype '${got[0]}', not tavro"; fail=1; }
[ "${got[1]}" = tavro ] || { echo "syntax '${got[1]}', not tavro"; fail=1; }
[ -z "${got[2]}" ] || { echo "vim reported: ${got[2]}"; fail=1; }
[ ! -s "$work/log" ] || { echo "vim said:"; cat "$work/log"; fail=1; }
for line in "${got[@]:3}"; do
  read -r n c want have <<<"$line"
  [ "$want" = "${have:-}" ] || { echo "line $n column $c: '${have:-}', expected $want"; fail=1; }
done
[ $fail -eq 0 ] && echo "the Vim syntax loads and classifies $(( ${#got[@]} - 3 )) tokens"
exit $fail
