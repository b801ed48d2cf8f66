#!/usr/bin/env bash
# Checks of the terminal host that a fixed expected text cannot express: options, exit
# statuses, the shape of the collector's statistics, the interrupt signal, limits of the
# address space.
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
  interrupt_walk)
    # Walks that allocate nothing see the interrupt too: sets whose parts are shared take
    # exponential time to compare.
    printf '%s\n' 's := {1}; for i in [1..40] do s := {s, [s]}; end;' \
      'r := {1}; for i in [1..40] do r := {r, [r]}; end;' \
      'print("comparing"); s = r; print("same line");' 'print("next line");' >"$work/walk.tvr"
    timeout 60 "$tavro" "$work/walk.tvr" </dev/null >"$out" 2>"$err" &
    pid=$!
    until grep -q comparing "$out" || ! kill -0 "$pid" 2>/dev/null; do sleep 0.1; done
    sleep 1
    kill -INT "$pid" 2>/dev/null
    wait "$pid"
    status=$?
    [ "$status" = 0 ] || fail "exit status $status"
    [ "$(cat "$out")" = "$(printf '"comparing";\n\nINTERRUPT\n"next line";\n')" ] ||
      fail "unexpected output"
    ;;
  address_limit)
    # Under an address-space limit, hashing a tuple nested millions deep runs out of real
    # memory for its helper stacks: the exhaustion report and the next line, never an abort.
    # The limit leaves 64 MB beyond what an idle interpreter maps. A sanitizer's shadow
    # memory does not fit under any such limit.
    if [ -n "${TAVRO_SANITIZE:-}" ]; then
      echo "sanitizer build: skipped"
      exit 77
    fi
    mkfifo "$work/in"
    printf 'print("ready");\n' >"$work/ready.tvr"
    "$tavro" "$work/ready.tvr" <"$work/in" >"$out" 2>"$err" &
    pid=$!
    exec 3>"$work/in"
    until grep -q ready "$out" || ! kill -0 "$pid" 2>/dev/null; do sleep 0.1; done
    idle=$(awk '/^VmSize:/ {print $2}' "/proc/$pid/status")
    exec 3>&-
    wait "$pid"
    [ -n "$idle" ] || fail "no VmSize of the idle interpreter"
    printf '%s\n' '!memory 2000000000' '!allocate 400000000' \
      't := 0; i := 0; while i < 3000000 do t := [t]; i := i + 1; end;' \
      's := {t};' 'print("after");' >"$work/deep.tvr"
    (ulimit -v $((idle + 65536)) && exec timeout 60 "$tavro" "$work/deep.tvr" </dev/null \
      >"$out" 2>"$err")
    status=$?
    [ "$status" = 0 ] || fail "exit status $status"
    expect_empty "$err"
    [ "$(grep -v '^$' "$out" | tail -1)" = '"after";' ] || fail "the next line did not run"
    ;;
  *)
    echo "unknown case $case_name"
    exit 1
    ;;
esac
