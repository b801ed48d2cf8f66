#!/usr/bin/env bash
# Checks of the terminal host that a fixed expected text cannot express: options, exit
# statuses, the shape of the collector's statistics, the interrupt signal, a limit on
# address space, the picture written as a PNG file.
# Usage: host.sh TAVRO CASE
set -u
tavro=$1
case_name=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
out=$work/out
err=$work/err

fail() {
  echo "FAIL: $*"
  echo "--- stdout"; cat "$out"
  echo "--- stderr"; cat "$err"
  exit 1
}

# run STATUS ARGS...: runs tavro with empty standard input and checks its exit status.
run() {
  local want=$1
  shift
  timeout 60 "$tavro" "$@" </dev/null >"$out" 2>"$err"
  local got=$?
  [ "$got" = "$want" ] || fail "tavro $* exited with $got, expected $want"
}

expect_out() { grep -Eq -- "$1" "$out" || fail "stdout lacks /$1/"; }
expect_empty() { [ ! -s "$1" ] || fail "$1 is not empty"; }

case $case_name in
  help)
    for opt in --help -h; do
      run 0 "$opt"
      expect_out '^Usage: tavro \[options\] \[FILE\.\.\.\]$'
      expect_out '^  -v, --version'
      expect_empty "$err"
    done
    ;;
  version)
    for opt in --version -v; do
      run 0 "$opt"
      [ "$(cat "$out")" = "$(head -1 "$out")" ] || fail "more than one line"
      expect_out '^tavro [0-9]+\.[0-9]+\.[0-9]+$'
      expect_empty "$err"
    done
    ;;
  bad_option)
    run 2 --frobnicate
    expect_empty "$out"
    grep -q "unknown option '--frobnicate'" "$err" || fail "no message on stderr"
    ;;
  files)
    # The files named run in order, then standard input; a missing one is reported.
    printf 'x := 1;\n' >"$work/a.tvr"
    printf 'x + 1;\n' >"$work/b.tvr"
    run 0 "$work/a.tvr" "$work/none.tvr" "$work/b.tvr"
    [ "$(cat "$out")" = "$(printf "Cannot open '%s'\n2;\n" "$work/none.tvr")" ] ||
      fail "unexpected output"
    ;;
  startup)
    # .tavrorc in the current directory runs first; tavro.ini only when there is none.
    mkdir "$work/dir"
    printf 'x := 10;\n' >"$work/dir/tavro.ini"
    printf 'x + 1;\n' >"$work/a.tvr"
    (cd "$work/dir" && run 0 "$work/a.tvr") || exit 1
    [ "$(cat "$out")" = "11;" ] || fail "tavro.ini did not run"
    printf 'x := 20;\n' >"$work/dir/.tavrorc"
    (cd "$work/dir" && run 0 "$work/a.tvr") || exit 1
    [ "$(cat "$out")" = "21;" ] || fail ".tavrorc did not run first"
    ;;
  gc_stats)
    printf '%s\n' '!gc on' \
      'i := 0; while i < 3000 do s := "abc" + "def"; i := i + 1; end;' \
      '!gc off' 'i;' >"$work/gc.tvr"
    run 0 "$work/gc.tvr"
    expect_out $'^bytes\t reclaimed = [0-9]+   in use = [0-9]+$'
    expect_out '^blocks reclaimed = [0-9]+   in use = [0-9]+$'
    expect_out '^overhead [0-9]+%$'
    expect_out '^Free Block Count = [0-9]+ Ave = [0-9]+\.[0-9]{2} $'
    [ "$(tail -2 "$out" | head -1)" = "3000;" ] || fail "the loop did not finish"
    # The four lines come in this order for every collection.
    awk '/^bytes\t/ {s = 1; next}
         s == 1 && /^blocks / {s = 2; next}
         s == 2 && /^overhead / {s = 3; next}
         s == 3 && /^Free Block Count/ {s = 0; n++; next}
         s != 0 {exit 1}
         END {exit n > 0 ? 0 : 1}' "$out" || fail "statistics out of order"
    ;;
  interrupt)
    # An interrupt ends the running statement and the rest of its line; the next line runs.
    # The output is flushed after each parse, so "looping" shows once the loop is parsed.
    printf '%s\n' 'x := 0;' \
      'print("looping"); while true do x := x + 1; y := [x]; end; print("same line");' \
      'print("next line");' 'y := 5; y;' >"$work/loop.tvr"
    timeout 60 "$tavro" "$work/loop.tvr" </dev/null >"$out" 2>"$err" &
    pid=$!
    until grep -q looping "$out" || ! kill -0 "$pid" 2>/dev/null; do sleep 0.1; done
    kill -INT "$pid" 2>/dev/null
    wait "$pid"
    status=$?
    [ "$status" = 0 ] || fail "exit status $status"
    [ "$(cat "$out")" = "$(printf '"looping";\n\nINTERRUPT\n"next line";\n5;\n')" ] ||
      fail "unexpected output"
    ;;
  reserve)
    # Under a limit on address space the store reserves less, and a memory limit beyond
    # that is refused with a message. The sanitizers cannot run under such a limit.
    if [ -n "${TAVRO_SANITIZED:-}" ]; then
      echo "built with sanitizers: skipped"
      exit 77
    fi
    printf '%s\n' '!memory 2000000000' '!memory 20000000' 'x := [1 .. 200000]; #x;' \
      >"$work/reserve.tvr"
    (ulimit -v 2000000 && run 0 "$work/reserve.tvr") || exit 1
    expect_empty "$err"
    expect_out '^A limit of 2000000000 bytes cannot be reached: the data store has room for [0-9]+$'
    limit=$(sed -n 's/^Current GC memory = 160060, New Limit = \([0-9]*\)$/\1/p' "$out" | head -1)
    [ -n "$limit" ] && [ "$limit" -lt 2000000000 ] && [ "$limit" -gt 20000000 ] ||
      fail "the limit was not cut to the reserved store"
    expect_out '^Current GC memory = [0-9]+, New Limit = 20000000$'
    expect_out '^200000;$'
    ;;
  png)
    # --png writes the graph window's picture when the program ends, at the size
    # --graph-size gives; bad values are refused. A build without the image surface
    # refuses --png itself.
    printf '%s\n' 'move(0, 15); draw(40, 15);' 'where_am_I();' >"$work/draw.tvr"
    timeout 60 "$tavro" --png "$work/p.png" "$work/draw.tvr" </dev/null >"$out" 2>"$err"
    if [ $? = 2 ] && grep -q "needs the image surface" "$err"; then
      echo "built without the image surface: skipped"
      exit 77
    fi
    run 0 --graph-size 40x30 --png "$work/p.png" "$work/draw.tvr"
    expect_empty "$err"
    [ "$(cat "$out")" = "[40.000, 15.000];" ] || fail "unexpected output"
    # The PNG signature, then the header chunk with the width and height.
    [ "$(od -An -tx1 -N24 "$work/p.png" | tr -d ' \n')" = \
      "89504e470d0a1a0a0000000d49484452000000280000001e" ] ||
      fail "not a 40 by 30 PNG: $(od -An -tx1 -N24 "$work/p.png")"
    run 0 --help
    expect_out '^  --png FILE'
    expect_out '^  --graph-size WxH'
    for bad in 0x10 10 10x 9000x10 axb; do
      run 2 --graph-size "$bad" "$work/draw.tvr"
      grep -q "^tavro: --graph-size wants WxH" "$err" || fail "no message for '$bad'"
    done
    run 2 --png
    grep -q "option '--png' needs a value" "$err" || fail "no message for a missing value"
    run 1 --png "$work/no/such/dir/p.png" "$work/draw.tvr"
    grep -q "could not write the picture" "$err" || fail "no message for an unwritable file"
    ;;
  *)
    echo "unknown case $case_name"
    exit 1
    ;;
esac
