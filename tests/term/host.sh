#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks of the terminal host that a fixed expected text cannot express: options, exit
# statuses, the shape of the collector's statistics, the interrupt signal, limits of the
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

# interrupted_run FILE MARK PAUSE WHAT: runs FILE (in $work) until MARK is shown, waits
# PAUSE seconds and interrupts it; the program must go on to its last line, "next line".
# The signal goes to tavro alone (timeout's child): one sent to timeout as well would be
# forwarded and arrive a second time.
interrupted_run() {
  (cd "$work" && exec timeout 60 "$tavro" "$1" </dev/null >"$out" 2>"$err") &
  local pid=$! status
  until grep -q "$2" "$out" || ! kill -0 "$pid" 2>/dev/null; do sleep 0.1; done
  sleep "$3"
  pkill -INT -P "$pid" 2>/dev/null
  wait "$pid"
  status=$?
  [ "$status" = 0 ] || fail "exit status $status$4"
  grep -q '^INTERRUPT$' "$out" || fail "no INTERRUPT$4"
  [ "$(grep -v "^$" "$out" | tail -1)" = '"next line";' ] || fail "the program did not go on$4"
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
      # The version, then the copyright and the licence.
      [ "$(head -1 "$out")" = "$(grep -E '^tavro [0-9]+\.[0-9]+\.[0-9]+$' "$out")" ] ||
        fail "the first line is not the version"
      expect_out '^License GPLv3\+: GNU GPL version 3 or later'
      expect_empty "$err"
    done
    ;;
  bad_option)
    # A refused command line is one line and a pointer to --help on stderr, status 2.
    while IFS='|' read -r args line; do
      run 2 $args
      expect_empty "$out"
      [ "$(cat "$err")" = "$(printf '%s\n' "tavro: $line" \
        "Try 'tavro --help' for more information.")" ] || fail "tavro $args: unexpected stderr"
    done <<'EOF'
--frobnicate|unrecognized option '--frobnicate'
--frob=1|unrecognized option '--frob'
-x|invalid option -- 'x'
-xyz|unrecognized option '-xyz'
--help=1|option '--help' doesn't allow an argument
-e --exit-on-error=yes|option '--exit-on-error' doesn't allow an argument
--png|option '--png' needs a value
EOF
    ;;
  files)
    # The files named run in order, then standard input; a missing one is reported, and
    # the batch run ends with status 1.
    printf 'x := 1;\n' >"$work/a.tvr"
    printf 'x + 1;\n' >"$work/b.tvr"
    run 1 "$work/a.tvr" "$work/none.tvr" "$work/b.tvr"
    [ "$(cat "$out")" = "$(printf "Cannot open '%s'\n2;\n" "$work/none.tvr")" ] ||
      fail "unexpected output"
    # A directory is no program: it cannot be opened either.
    run 1 "$work/a.tvr" "$work" "$work/b.tvr"
    [ "$(cat "$out")" = "$(printf "Cannot open '%s'\n2;\n" "$work")" ] || fail "a directory ran"
    ;;
  startup)
    # .tavrorc in the current directory runs first; tavro.ini only when there is none.
    # (Here the directory is trusted: untrusted_startup checks the others.)
    mkdir "$work/dir"
    printf 'x := 10;\n' >"$work/dir/tavro.ini"
    printf 'x + 1;\n' >"$work/a.tvr"
    (cd "$work/dir" && run 0 --trust-dir . "$work/a.tvr") || exit 1
    [ "$(cat "$out")" = "11;" ] || fail "tavro.ini did not run"
    printf 'x := 20;\n' >"$work/dir/.tavrorc"
    (cd "$work/dir" && run 0 --trust-dir . "$work/a.tvr") || exit 1
    [ "$(cat "$out")" = "21;" ] || fail ".tavrorc did not run first"
    ;;
  untrusted_startup)
    # The start-up file of the current directory runs only where the user allowed it: by
    # --trust-dir, or by a line of the trust file in the configuration directory. Passed
    # over, it is told on stderr, and the configuration's own start-up file runs instead.
    mkdir -p "$work/dir/sub" "$work/cfg/tavro" "$work/other"
    printf 'x := 20;\n' >"$work/dir/.tavrorc"
    printf 'x := 10;\n' >"$work/dir/sub/tavro.ini"
    printf 'x;\n' >"$work/a.tvr"
    ln -s "$work/dir" "$work/link"
    while IFS='|' read -r dir trust want args; do
      : >"$work/cfg/tavro/trusted"
      [ "$trust" = - ] || printf '# mine\n%s  \n' "$trust" >"$work/cfg/tavro/trusted"
      (cd "$work/$dir" && XDG_CONFIG_HOME="$work/cfg" run 0 $args "$work/a.tvr") || exit 1
      [ "$(cat "$out")" = "$want;" ] || fail "in $dir, trusting '$trust' $args: not $want"
      if [ "$want" = OM ]; then
        grep -q "^tavro: .* not run: this directory is not trusted (allow it with --trust-dir \. or a line in $work/cfg/tavro/trusted)$" \
          "$err" || fail "in $dir: no notice"
      else
        expect_empty "$err"
      fi
    done <<EOF
dir|-|OM|
dir|$work/other|OM|
dir|-|OM|--trust-dir $work/other
dir|.|OM|
dir/sub|$work/dir|OM|
dir|-|20|--trust-dir .
dir|-|20|--trust-dir=$work/link
dir|$work/dir|20|
link|$work/dir|20|
dir/sub|$work/dir/sub|10|
EOF
    # The configuration's start-up file runs in place of the one passed over.
    printf 'x := 30;\n' >"$work/cfg/tavro/tavrorc"
    : >"$work/cfg/tavro/trusted"
    (cd "$work/dir" && XDG_CONFIG_HOME="$work/cfg" run 0 "$work/a.tvr") || exit 1
    [ "$(cat "$out")" = "30;" ] || fail "the configuration's start-up file did not run"
    ;;
  gc_stats)
    printf '%s\n' '!gc on' \
      'i := 0; while i < 30000 do s := "abc" + "def"; i := i + 1; end;' \
      '!gc off' 'i;' >"$work/gc.tvr"
    run 0 "$work/gc.tvr"
    expect_out $'^bytes\t reclaimed = [0-9]+   in use = [0-9]+$'
    expect_out '^blocks reclaimed = [0-9]+   in use = [0-9]+$'
    expect_out '^overhead [0-9]+%$'
    expect_out '^Free Block Count = [0-9]+ Ave = [0-9]+\.[0-9]{2} $'
    [ "$(tail -2 "$out" | head -1)" = "30000;" ] || fail "the loop did not finish"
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
    # A loop that allocates nothing at all is interrupted as well.
    printf '%s\n' 'x := 1;' \
      'print("looping"); while x > 0 do if x = 2 then x := 3; end; end;' \
      'print("next line");' >"$work/still.tvr"
    timeout 60 "$tavro" "$work/still.tvr" </dev/null >"$out" 2>"$err" &
    pid=$!
    until grep -q looping "$out" || ! kill -0 "$pid" 2>/dev/null; do sleep 0.1; done
    sleep 0.2
    kill -INT "$pid" 2>/dev/null
    wait "$pid"
    status=$?
    [ "$status" = 0 ] || fail "exit status $status of the loop without allocation"
    [ "$(cat "$out")" = "$(printf '"looping";\n\nINTERRUPT\n"next line";\n')" ] ||
      fail "unexpected output of the loop without allocation: $(cat "$out")"
    ;;
  reserve)
    # Under a limit on address space the store reserves less, and a memory limit beyond
    # that is refused with a message. The sanitizers cannot run under such a limit.
    if [ -n "${TAVRO_SANITIZE:-}" ]; then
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
  file_collect)
    # An open file that nothing refers to any more is closed by the collector: far more
    # files open one after another than may be open at once.
    printf '%s\n' 'n := 0;' "for i in [1 .. 300] do f := openw(\"$work/f.txt\");" \
      'if f /= om then n := n + 1; end; end;' 'n;' >"$work/files.tvr"
    (ulimit -n 32; export TAVRO_GC_STRESS=20; run 0 "$work/files.tvr") || exit 1
    [ "$(cat "$out")" = "300;" ] || fail "unexpected output"
    ;;
  interrupt_at_rest)
    # An interrupt while tavro waits for input belongs to no statement: the next one runs.
    # Also after running out of memory, which leaves the signal held by the collection.
    # The signal goes to tavro itself: one forwarded by timeout could arrive after the
    # next line. A CPU limit and a bounded wait stand in for timeout.
    mkfifo "$work/in"
    (ulimit -t 60; TAVRO_GC_STRESS=100 exec "$tavro" <"$work/in" >"$out" 2>"$err") &
    pid=$!
    exec 3>"$work/in"
    # at_rest TEXT: waits until TEXT is shown (tavro then waits for input) and interrupts.
    at_rest() {
      local n=0
      until grep -q "$1" "$out"; do
        n=$((n + 1))
        [ "$n" -lt 600 ] && kill -0 "$pid" 2>/dev/null || fail "no $1"
        sleep 0.1
      done
      kill -INT "$pid" 2>/dev/null
    }
    printf '%s\n' 'x := [1]; print("one");' >&3
    at_rest one
    printf '%s\n' 'y := {}; for i in [1 .. 3000] do y := y with i; end; #y;' \
      'l := []; for i in [1 .. 200] do l := l with ("x" * 10000); end;' \
      'l := 0; print("two");' >&3
    at_rest two
    printf '%s\n' 'y := {}; for i in [1 .. 3000] do y := y with i; end; #y;' >&3
    exec 3>&-
    wait "$pid"
    status=$?
    # The exhausted memory was an error: the batch run ends with status 1.
    [ "$status" = 1 ] || fail "exit status $status"
    expected='"one";
3000;
Data memory limit of 1000000 bytes exceeded
or real memory exceeded
See help under !memory to increase limit

*** l := []; for i in [1 .. 200] do l := l with ("x" * 10000); end;

!Error: Allocated data memory exhausted
"two";
3000;'
    [ "$(cat "$out")" = "$expected" ] || fail "unexpected output"
    ;;
  interrupt_walk)
    # Walks that allocate nothing see the interrupt too: tuples of 2 ** 30 elements, built
    # by concatenations that share their halves, take long to compare element by element.
    printf '%s\n' 's := [1]; for i in [1..30] do s := s + s; end;' \
      'r := [1]; for i in [1..30] do r := r + r; end;' \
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
  interrupt_include)
    # A file that includes itself on every line runs for ages without allocating: Ctrl-C
    # ends its includes, and the program goes on.
    for i in $(seq 30); do echo '!include storm.inc'; done >"$work/storm.inc"
    printf '%s\n' 'print("storming");' '!include storm.inc' 'print("next line");' >"$work/storm.tvr"
    interrupted_run storm.tvr storming 1 ""
    ;;
  interrupt_file)
    # A file that never ends, of NUL bytes: Ctrl-C ends an include of it, a read and a
    # readf from it, and the program goes on.
    for wait in '!include /dev/zero' 'read x from openr("/dev/zero");' \
      'readf x from openr("/dev/zero");'; do
      printf '%s\n' 'print("waiting");' "$wait" 'print("next line");' >"$work/zero.tvr"
      interrupted_run zero.tvr waiting 0.5 " after $wait"
    done
    ;;
  record_reading)
    # A transcript on a file being read would feed it its own lines without end: the
    # running program, a data file and the start-up file are refused, and stay as they were.
    printf '%s\n' '1;' >"$work/data.txt"
    printf '%s\n' 'print("start");' '!record prog.tvr' 'g := openr("data.txt");' \
      '!record data.txt' 'print("end");' >"$work/prog.tvr"
    cp "$work/prog.tvr" "$work/prog.orig"
    (cd "$work" && exec timeout 20 "$tavro" prog.tvr </dev/null >"$out" 2>"$err")
    status=$?
    [ "$status" = 0 ] || fail "exit status $status"
    expect_out "^! Cannot record on 'prog.tvr' while reading it$"
    expect_out "^! Cannot record on 'data.txt' while reading it$"
    expect_out '^"end";$'
    cmp -s "$work/prog.tvr" "$work/prog.orig" || fail "the program file was written"
    [ "$(cat "$work/data.txt")" = '1;' ] || fail "the data file was written"
    mkdir "$work/start"
    printf '%s\n' 'x := 1;' '!record .tavrorc' 'print("started");' >"$work/start/.tavrorc"
    cp "$work/start/.tavrorc" "$work/prog.orig"
    (cd "$work/start" && run 0 --trust-dir .) || exit 1
    expect_out "^! Cannot record on '.tavrorc' while reading it$"
    expect_out '^"started";$'
    cmp -s "$work/start/.tavrorc" "$work/prog.orig" || fail "the start-up file was written"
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
    # The values after a space or after "=".
    for form in space equals; do
      rm -f "$work/p.png"
      if [ $form = space ]; then
        run 0 --graph-size 40x30 --png "$work/p.png" "$work/draw.tvr"
      else
        run 0 --graph-size=40x30 --png="$work/p.png" "$work/draw.tvr"
      fi
      expect_empty "$err"
      [ "$(cat "$out")" = "[40.000, 15.000];" ] || fail "$form: unexpected output"
      # The PNG signature, then the header chunk with the width and height.
      [ "$(od -An -tx1 -N24 "$work/p.png" | tr -d ' \n')" = \
        "89504e470d0a1a0a0000000d49484452000000280000001e" ] ||
        fail "$form: not a 40 by 30 PNG: $(od -An -tx1 -N24 "$work/p.png")"
    done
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
  surface_module)
    # The image surface is a module loaded at the first drawing: a run that draws nothing
    # never loads it (nor Qt), one that draws does. Where the module is missing, the
    # program runs on the headless surface after one message, and --png fails.
    printf '%s\n' 'print resolution();' >"$work/plain.tvr"
    printf '%s\n' 'move(0, 15); draw(40, 15);' 'print "drawn";' >"$work/draw.tvr"
    if timeout 60 "$tavro" --png "$work/p.png" "$work/plain.tvr" </dev/null 2>&1 |
      grep -q "needs the image surface"; then
      echo "built without the image surface: skipped"
      exit 77
    fi
    LD_DEBUG=files timeout 60 "$tavro" "$work/plain.tvr" </dev/null >"$out" 2>"$err"
    grep -q "tavro-surface" "$err" && fail "a run without drawing loaded the surface"
    grep -q "Qt6Gui" "$err" && fail "a run without drawing loaded Qt"
    LD_DEBUG=files timeout 60 "$tavro" "$work/draw.tvr" </dev/null >"$out" 2>"$err"
    grep -q "tavro-surface" "$err" || fail "drawing did not load the surface"
    cp "$tavro" "$work/tavro"
    tavro="$work/tavro"
    run 0 "$work/draw.tvr"
    expect_out '^"drawn";$'
    [ "$(grep -c "the image surface could not be loaded" "$err")" = 1 ] ||
      fail "not one message for the missing module: $(cat "$err")"
    run 1 --png "$work/p.png" "$work/draw.tvr"
    grep -q "could not write the picture" "$err" || fail "--png without the module"
    run 0 "$work/plain.tvr"
    expect_empty "$err"
    ;;
  data_directives)
    # A data file holds data only: its "!system" line is a bad item for read, and the
    # shell, which would leave a mark, never starts.
    printf '#!/bin/sh\ntouch "%s"\n' "$work/ran" >"$work/fake.sh"
    chmod +x "$work/fake.sh"
    printf '%s\n' '1;' '!system' '2;' >"$work/data.txt"
    printf '%s\n' 'g := openr("data.txt");' 'read a from g;' 'read b from g;' 'read b from g;' \
      'print([a, b]);' >"$work/read.tvr"
    (cd "$work" && SHELL=$work/fake.sh exec timeout 60 "$tavro" read.tvr </dev/null >"$out" 2>"$err")
    status=$?
    # The bad item is a syntax error, which the exit status tells.
    [ "$status" = 1 ] || fail "exit status $status"
    [ ! -e "$work/ran" ] || fail "the shell ran"
    expect_out '^!Syntax error'
    expect_out '^\[1, 2\];$'
    ;;
  long_directive)
    # A directive is one line however long: a long argument is taken whole, and its tail
    # never runs as a directive of its own.
    printf '#!/bin/sh\ntouch "%s"\n' "$work/ran" >"$work/fake.sh"
    chmod +x "$work/fake.sh"
    pad=$(printf '%0393d' 0)
    for tail in quit system; do
      printf '%s\n' "!echo $pad $tail" "!zz $pad $tail" 'print("after");' >"$work/long.tvr"
      SHELL=$work/fake.sh timeout 60 "$tavro" "$work/long.tvr" </dev/null >"$out" 2>"$err"
      status=$?
      [ "$status" = 0 ] || fail "exit status $status with $tail"
      [ ! -e "$work/ran" ] || fail "the shell ran"
      expect_out '^"after";$'
      grep -qF "Unknown compiler directive \"!zz $pad $tail\" ignored" "$out" ||
        fail "the line was not taken whole"
    done
    ;;
  system)
    # The system directive runs the user's shell ($SHELL, else /bin/sh) on tavro's own
    # streams, after what was written before it (a message of the same line, not yet
    # flushed), and tavro goes on when it ends. A shell that cannot be started is a
    # message box, and tavro goes on all the same.
    printf '%s\n' '` !system' '2;' >"$work/sys.tvr"
    printf 'echo "in the shell $0"\n' >"$work/in"
    for shell in /bin/sh "" /nonexistent/sh; do
      # The input is the shell's; a shell that does not start leaves it to tavro.
      [ "$shell" = /nonexistent/sh ] && : >"$work/in"
      if [ -n "$shell" ]; then
        SHELL=$shell timeout 60 "$tavro" "$work/sys.tvr" <"$work/in" >"$out" 2>"$err"
      else
        env -u SHELL timeout 60 "$tavro" "$work/sys.tvr" <"$work/in" >"$out" 2>"$err"
      fi
      status=$?
      [ "$status" = 0 ] || fail "exit status $status with SHELL=$shell"
      expect_empty "$err"
      if [ "$shell" = /nonexistent/sh ]; then
        expected=$(printf '%s\n' "char '\`(0x60)' skipped" Error \
          'Cannot shell to /nonexistent/sh' 'Error code 2' '2;')
      else
        expected=$(printf '%s\n' "char '\`(0x60)' skipped" 'in the shell /bin/sh' '2;')
      fi
      [ "$(cat "$out")" = "$expected" ] || fail "unexpected output with SHELL=$shell"
    done
    ;;
  dash)
    # "-" is standard input, in its place among the files.
    printf 'x := 1;\n' >"$work/a.tvr"
    printf 'x + 10;\n' >"$work/b.tvr"
    got=$(printf 'x := x + 1;\n' | timeout 60 "$tavro" "$work/a.tvr" - "$work/b.tvr" 2>"$err")
    [ "$?" = 0 ] || fail "exit status"
    [ "$got" = "12;" ] || fail "unexpected output: $got"
    got=$(printf 'x;\n' | timeout 60 "$tavro" "$work/a.tvr" - 2>"$err")
    [ "$got" = "1;" ] || fail "unexpected output: $got"
    ;;
  exit_on_error)
    # -e ends the run with status 1 after the statement that reported; without it every
    # statement runs, and the status is 1 all the same.
    printf 'print("before");\n' >"$work/ok.tvr"
    printf '%s\n' 'print("before");' 'y := [1] + 1; print("same line");' 'print("after");' \
      >"$work/run.tvr"
    printf '%s\n' 'print("before");' 'x := ; print("same line");' 'print("after");' \
      >"$work/syntax.tvr"
    printf '%s\n' 'print("before");' '$ a comment' '!echo' 'print("after");' >"$work/quiet.tvr"
    for opt in -e --exit-on-error; do
      for t in run syntax; do
        run 1 "$opt" "$work/$t.tvr"
        expect_out '^"before";$'
        grep -Eq '^"(same line|after)";$' "$out" && fail "$t: the run went on after the error"
        run 1 "$work/$t.tvr"
        expect_out '^"after";$'
      done
      # Comments and directives end their input unit without a report.
      run 0 "$opt" "$work/quiet.tvr"
      expect_out '^"after";$'
      run 1 "$opt" "$work/none.tvr" "$work/ok.tvr"
      [ "$(cat "$out")" = "Cannot open '$work/none.tvr'" ] || fail "the run went on"
    done
    ;;
  exit_status)
    # Without a terminal the status tells whether anything failed, wherever it was: in a
    # file, on standard input, before a !quit. Writing to a full device is a failure too.
    while IFS='|' read -r want text; do
      printf '%s\n' "$text" >"$work/p.tvr"
      run "$want" "$work/p.tvr"
      expect_empty "$err"
      timeout 60 "$tavro" <"$work/p.tvr" >"$out" 2>"$err"
      status=$?
      [ "$status" = "$want" ] || fail "'$text' on stdin: exit status $status"
    done <<'EOF'
0|print("fine"); x := 1;
0|$ a comment alone
1|x := [1] + 1; print("after");
1|x := ; print("after");
1|print(1 / 0); print("after");
1|x := [1] + 1; !quit
0|!quit
EOF
    if [ -w /dev/full ]; then
      printf '%s\n' 'print("fine");' >"$work/p.tvr"
      for args in "$work/p.tvr" --help --version; do
        timeout 60 "$tavro" $args </dev/null >/dev/full 2>"$err"
        status=$?
        [ "$status" = 1 ] || fail "$args >/dev/full: exit status $status"
        [ "$(cat "$err")" = "tavro: cannot write to standard output: No space left on device" ] ||
          fail "$args >/dev/full: unexpected stderr"
      done
      # A file (when the statement writes it, when it is closed, when the collector
      # closes it, when the program ends with it open), the transcript or the pp output
      # on a full device: the report, and the run goes on to fail with status 1.
      while IFS='|' read -r text want; do
        printf '%b\nprint("after");\n' "$text" >"$work/p.tvr"
        run 1 "$work/p.tvr"
        expect_empty "$err"
        grep -Fxq -- "$want" "$out" || fail "'$text': no line '$want'"
        expect_out '^"after";$'
      done <<'ROWS'
f := openw("/dev/full"); printf "x" * 9000 to f;|!Error: Cannot write to '/dev/full': No space left on device
f := openw("/dev/full"); print 1 to f;|!Error: Cannot write to '/dev/full': No space left on device
f := openw("/dev/full"); printf "x" to f; close(f);|!Error: Cannot write to '/dev/full': No space left on device
f := openw("/dev/full"); printf "x" to f; f := om; for i in [1 .. 100000] do y := [i]; end;|!Error: Cannot write to '/dev/full': No space left on device
f := openw("/dev/full"); printf "x" to f;|!Error: Cannot write to '/dev/full': No space left on device
!record /dev/full\nx := 1;|! Cannot write to '/dev/full': No space left on device
f := func(x); return x; end;\n!pp f /dev/full|!Cannot write to '/dev/full': No space left on device
ROWS
    fi
    ;;
  config_startup)
    # Without a start-up file here or beside the program, the one in the configuration
    # directory runs: $XDG_CONFIG_HOME/tavro/tavrorc, else ~/.config/tavro/tavrorc.
    mkdir -p "$work/empty" "$work/xdg/tavro" "$work/home/.config/tavro" "$work/local"
    printf 'x := 30;\n' >"$work/xdg/tavro/tavrorc"
    printf 'x := 40;\n' >"$work/home/.config/tavro/tavrorc"
    printf 'x := 20;\n' >"$work/local/.tavrorc"
    printf 'x + 1;\n' >"$work/a.tvr"
    for t in "empty xdg 31" "empty home 41" "local xdg 21"; do
      set -- $t
      if [ "$2" = xdg ]; then
        (cd "$work/$1" && HOME="$work/home" XDG_CONFIG_HOME="$work/xdg" run 0 --trust-dir . "$work/a.tvr")
      else
        (cd "$work/$1" && unset XDG_CONFIG_HOME && HOME="$work/home" run 0 --trust-dir . "$work/a.tvr")
      fi || exit 1
      [ "$(cat "$out")" = "$3;" ] || fail "$t: unexpected output"
    done
    ;;
  manual)
    # The man page documents the options of --help, and no others, and the same version.
    man=$(dirname "$0")/../../docs/tavro.1
    run 0 --help
    help_opts=$(grep -E '^  -' "$out" | grep -oE -- '--?[a-z][a-z-]*' | sort -u)
    man_opts=$(awk 'prev == ".TP" && /^\.B[RI]? \\-/ {print} {prev = $0}' "$man" |
      sed 's/\\-/-/g' | grep -oE -- '--?[a-z][a-z-]*' | sort -u)
    [ -n "$help_opts" ] && [ "$help_opts" = "$man_opts" ] ||
      fail "options of --help: $(echo $help_opts); of the man page: $(echo $man_opts)"
    run 0 --version
    grep -q "^\.TH TAVRO 1 .*\"$(head -1 "$out")\"" "$man" || fail "the man page has another version"
    ;;
  long_input)
    # Input at its limits, made here so that no huge file is kept: a line of ten megabytes
    # (a comment; spaces between two tokens), brackets nested 100000 deep, literals of a
    # million characters and digits (read in pieces, each piece reported). Each ends in a
    # result or a report, and the next line runs; a quadratic reader would not end in time.
    rep() { head -c "$1" /dev/zero | tr '\0' "$2"; }
    {
      printf '$ '; rep 10000000 c; printf '\n'
      printf 'print("after a long comment");\n'
      printf 'y := 1; '; rep 10000000 ' '; printf 'y;\n'
      printf 'x := '; rep 100000 '('; printf 1; rep 100000 ')'; printf '; print("same line");\n'
      printf 'x := '; rep 100000 '['; rep 100000 ']'; printf ';\n'
      printf 'x := '; rep 100000 '-'; printf '1;\n'
      printf 'print("after deep brackets");\n'
      printf 's := "'; rep 1000000 a; printf '"; #s;\n'
      printf 'n := '; rep 1000000 7; printf '; n mod 10;\n'
      printf 'print("after long literals");\n'
    } >"$work/long.tvr"
    run 1 "$work/long.tvr"  # the reports make it 1
    expect_empty "$err"
    grep -q '^!Syntax: Token too long$' "$out" || fail "no report of a long token"
    expected='"after a long comment";
1;
'"$work"'/long.tvr:4:
!Syntax: Parser stack overflow
'"$work"'/long.tvr:5:
!Syntax: Parser stack overflow
'"$work"'/long.tvr:6:
!Syntax: Parser stack overflow
"after deep brackets";
106;
7;
"after long literals";'
    # Each piece's report names the literal's line.
    [ "$(grep -v -e '^!Syntax: Token too long$' -e "^$work/long.tvr:[89]:\$" -e '^$' "$out")" = "$expected" ] ||
      fail "unexpected output"
    ;;
  vanishing_files)
    # Files that vanish while open: one deleted while it is read, one written after its
    # directory is gone. The reads and writes go on, and so does the session.
    mkdir "$work/d"
    printf '%s\n' '1;' '2;' '3;' >"$work/d/data.txt"
    mkfifo "$work/in"
    (cd "$work" && exec timeout 60 "$tavro" <"$work/in" >"$out" 2>"$err") &
    pid=$!
    exec 3>"$work/in"
    printf '%s\n' 'g := openr("d/data.txt"); read a from g; h := openw("d/out.txt");' \
      'print("opened");' >&3
    n=0
    until grep -q opened "$out"; do
      n=$((n + 1))
      [ "$n" -lt 600 ] && kill -0 "$pid" 2>/dev/null || fail "not opened"
      sleep 0.1
    done
    rm -rf "$work/d"
    [ ! -e "$work/d" ] || fail "the directory is still there"
    printf '%s\n' 'read b, c from g; read e from g; [a, b, c, e, eof(g)]; close(g);' \
      'print [1 .. 1000] to h; close(h); is_file(h);' 'print("after");' >&3
    exec 3>&-
    wait "$pid"
    status=$?
    [ "$status" = 0 ] || fail "exit status $status"
    expect_empty "$err"
    [ "$(cat "$out")" = "$(printf '"opened";\n[1, 2, 3, OM, true];\nfalse;\n"after";\n')" ] ||
      fail "unexpected output"
    ;;
  interrupt_collect | interrupt_print | interrupt_read)
    # An interrupt ends the statement and the rest of its line, and the next line runs:
    # during a collection (one at every allocation, with live data to mark), while a value
    # of a billion leaves is printed, and while a read waits for its line (which, coming
    # after the interrupt, is the next statement). The signal goes to tavro itself.
    mkfifo "$work/in"
    stress=
    case $case_name in
      interrupt_collect)
        stress=1
        printf '%s\n' 'b := [[i] : i in [1 .. 2000]];' \
          'print("started"); while true do x := [1]; end; print("same line");' \
          'print("next line");' '#b;' >"$work/run.tvr" ;;
      interrupt_print)
        printf '%s\n' 't := [1]; for i in [1 .. 30] do t := [t, t]; end;' \
          'print("started"); print(t); print("same line");' 'print("next line");' \
          >"$work/run.tvr" ;;
      interrupt_read)
        printf '%s\n' 'print("started"); read x;' >"$work/run.tvr" ;;
    esac
    (ulimit -t 60; TAVRO_GC_STRESS=$stress exec "$tavro" "$work/run.tvr" <"$work/in" \
      >"$out" 2>"$err") &
    pid=$!
    exec 3>"$work/in"
    n=0
    until grep -q started "$out"; do
      n=$((n + 1))
      [ "$n" -lt 600 ] && kill -0 "$pid" 2>/dev/null || fail "not started"
      sleep 0.1
    done
    # Some of the value printed first; the others are at work (or waiting) at once.
    if [ "$case_name" = interrupt_print ]; then
      until [ "$(stat -c %s "$out")" -gt 100000 ]; do
        kill -0 "$pid" 2>/dev/null || fail "ended before the interrupt"
        sleep 0.05
      done
    else
      sleep 0.5
    fi
    kill -INT "$pid"
    if [ "$case_name" = interrupt_read ]; then
      # The read sees the interrupt when its line comes; that line is the next statement's.
      sleep 0.2
      printf '%s\n' 'print("next line");' 'x;' 'read y;' '[5];' 'y;' >&3
    fi
    exec 3>&-
    wait "$pid"
    status=$?
    [ "$status" = 0 ] || fail "exit status $status"
    expect_empty "$err"
    case $case_name in
      interrupt_collect) expected='"started";

INTERRUPT
"next line";
2000;' ;;
      interrupt_print) expected='

INTERRUPT
"next line";' ;;
      interrupt_read) expected='"started";

INTERRUPT
"next line";
OM;
[5];' ;;
    esac
    got=$(cat "$out")
    # The value printed so far comes first, cut off after a line.
    [ "$case_name" = interrupt_print ] && got=${got: -${#expected}}
    [ "$got" = "$expected" ] || fail "unexpected output"
    if grep -q 'same line' "$out"; then fail "the rest of the line ran"; fi
    ;;
  file_bounds)
    # The end of a file ends its last line, its comment and its token, whatever input
    # follows: another file, standard input, or the program after the start-up file.
    # Each row: the first file's text (no final newline), what follows, the output, the
    # exit status (1 after the report of a statement left open or of a syntax error, whose
    # clearing ends with its file).
    while IFS='|' read -r first next want code; do
      printf '%s' "$first" >"$work/first.tvr"
      printf '%b\n' "$next" >"$work/next.tvr"
      for how in files stdin startup; do
        case $how in
          files) (cd "$work" && run "$code" first.tvr next.tvr) || exit 1 ;;
          stdin) timeout 60 "$tavro" "$work/first.tvr" <"$work/next.tvr" >"$out" 2>"$err" ;;
          startup)
            mkdir -p "$work/dir"
            cp "$work/first.tvr" "$work/dir/.tavrorc"
            (cd "$work/dir" && run "$code" --trust-dir . "$work/next.tvr") || exit 1
            ;;
        esac
        # The place of the report (the first file's line 1) is left out.
        got=$(grep -v -e '^$' -e 'first\.tvr:1:$' "$out" |
          sed -E 's/^!Syntax: .*(unfinished statement).*/\1/' | tr '\n' ' ')
        [ "$got" = "$want " ] || fail "$how: '$first' then '$next' gave '$got', not '$want'"
      done
    done <<'ROWS'
x := 1; $ a comment|print("next");|"next";|0
$ only a comment|print("next");|"next";|0
q := 4|2;\nprint(q);|unfinished statement 2; OM;|1
y := "ab"; print(y);|print("next");|"ab"; "next";|0
x := ;|7;\nprint("next");|!Syntax error - clearing input from: x := ; !clear !clear complete 7; "next";|1
"tab\|print("next");|unfinished statement "next";|1
ROWS
    ;;
  unfinished_end)
    # A statement still open at the end of its input is reported (and ends a run under
    # -e); one open at the end of a named file does not take in the next file.
    printf 'x := 3;\nprint x\n' | timeout 60 "$tavro" -e >"$out" 2>"$err"
    status=$?
    [ "$status" = 1 ] || fail "-e: exit status $status"
    expect_out '^!Syntax: unfinished statement at end of input \(begun at line 2 with "print"\)$'
    printf 'for i in [1 .. 2] do\n  print(i);\n' >"$work/a.tvr"
    printf 'print("second");\n' >"$work/b.tvr"
    (cd "$work" && run 1 a.tvr b.tvr) || exit 1
    expect_out '^!Syntax: a.tvr: unfinished statement at end of file \(begun at line 1 with "for"\)$'
    [ "$(grep -c '^"second";$' "$out")" = 1 ] || fail "b.tvr did not run once on its own"
    if grep -q '^[12];$' "$out"; then fail "the loop ran"; fi
    # Alone, the file still names the statement, though the input ends after it.
    (cd "$work" && run 1 a.tvr) || exit 1
    expect_out '^!Syntax: a.tvr: unfinished statement at end of file \(begun at line 1 with "for"\)$'
    # A statement whose first token the end of the file ends (a word, a string continued
    # with a backslash) is named by that file and line, not by the next file.
    printf 'y := 1;\nx' >"$work/c.tvr"
    printf 'y := 1;\n"ab\\' >"$work/d.tvr"
    (cd "$work" && run 1 c.tvr d.tvr b.tvr) || exit 1
    expect_out '^!Syntax: c.tvr: unfinished statement at end of file \(begun at line 2 with "x"\)$'
    expect_out '^!Syntax: d.tvr: unfinished statement at end of file \(begun at line 2 with "ab"\)$'
    [ "$(grep -c '^"second";$' "$out")" = 1 ] || fail "b.tvr did not run after c.tvr and d.tvr"
    ;;
  scripts)
    # An executable script starting "#!/usr/bin/env tavro" runs; a byte-order mark at the
    # start of a file goes, and so does a "#!" line after it. Either is only skipped at the
    # start of a file; "#" elsewhere is the operator.
    printf '#!/usr/bin/env tavro\nprint(#{1, 2});\n' >"$work/script"
    chmod +x "$work/script"
    PATH="$(cd "$(dirname "$tavro")" && pwd):$PATH" timeout 60 "$work/script" </dev/null >"$out" 2>"$err"
    [ "$?" = 0 ] || fail "the script failed"
    [ "$(cat "$out")" = '2;' ] || fail "the script printed more than its value"
    printf '\xef\xbb\xbfprint("mark");\n' >"$work/bom.tvr"
    printf '\xef\xbb\xbf#!/usr/bin/env tavro\nprint("both");' >"$work/both.tvr"
    printf '\xef\xbb\xbfprint("included");\n' >"$work/inc.tvr"
    printf '!include inc.tvr\n' >"$work/include.tvr"
    (cd "$work" && run 0 script bom.tvr both.tvr include.tvr) || exit 1
    [ "$(grep -v '^$' "$out" | tr '\n' ' ')" = '2; "mark"; "both"; "included"; ' ] ||
      fail "the marks were not all skipped"
    ;;
  *)
    echo "unknown case $case_name"
    exit 1
    ;;
esac
