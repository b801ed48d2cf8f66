#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs one language test: NAME.tvr in a fresh interpreter, its console text compared
# exactly with NAME.out. Standard input is NAME.in when present, else empty. When NAME.sed
# is present the console text is first passed through it (to mask block addresses). When
# NAME.scratch is present the script runs in a fresh empty directory, removed afterwards,
# so that it can write files under relative names (the script's folder, which then starts
# the name of its file in a report's place, is left out there).
set -u
tavro=$1
script=$2
dir=$(cd "$(dirname "$script")" && pwd)
base=$(basename "$script" .tvr)
expected="$dir/$base.out"
input=/dev/null
[ -f "$dir/$base.in" ] && input="$dir/$base.in"
if [ ! -f "$expected" ]; then
  echo "missing expected output $expected"
  exit 1
fi
actual=$(mktemp)
rundir=$dir
script_path=$base.tvr
if [ -f "$dir/$base.scratch" ]; then
  rundir=$(mktemp -d)
  script_path=$dir/$base.tvr
fi
trap 'rm -f "$actual"; [ "$rundir" = "$dir" ] || rm -rf "$rundir"' EXIT
(cd "$rundir" && timeout 60 "$tavro" "$script_path" <"$input" >"$actual" 2>&1)
status=$?
# Run from elsewhere, the script is named by its full path: the place of a report names
# it relative to its folder, as in the other tests.
if [ "$rundir" != "$dir" ]; then
  awk -v p="$dir/" 'index($0, p) == 1 { $0 = substr($0, length(p) + 1) } { print }' \
    "$actual" >"$actual.placed" && mv "$actual.placed" "$actual"
fi
if [ -f "$dir/$base.sed" ]; then
  sed -E -f "$dir/$base.sed" "$actual" >"$actual.masked" && mv "$actual.masked" "$actual"
fi
if ! diff -u --label expected --label actual "$expected" "$actual"; then
  echo "exit status $status"
  exit 1
fi
