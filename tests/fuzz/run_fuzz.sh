#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs the libFuzzer harnesses side by side for SECONDS each.
#
#   run_fuzz.sh BUILD SECONDS [HARNESS...]      (default: every harness BUILD has)
#
# BUILD is a build directory configured with -DTAVRO_FUZZ=ON (make fuzz makes one). Each
# harness NAME works in fuzz-work/NAME (its files, corpus/ growing from the seeds, faults/
# with what it found, log), with FUZZ_JOBS processes (default 2). The last lines of each
# log are shown at the end: executions, coverage, corpus size.
set -u
build=$1
seconds=$2
shift 2
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
work=${FUZZ_WORK:-$root/fuzz-work}
jobs=${FUZZ_JOBS:-2}
harnesses=("$@")
if [ ${#harnesses[@]} -eq 0 ]; then
  for h in parse program readf inputs graph settings; do
    [ -x "$build/tests/fuzz/harness/fuzz_$h" ] && harnesses+=("$h")
  done
fi

mkdir -p "$work"
python3 "$here/harness/make_seeds.py" "$build/src/tavro" "$work/seeds" || exit 1

pids=()
for h in "${harnesses[@]}"; do
  dir=$work/$h
  mkdir -p "$dir/corpus" "$dir/faults" "$dir/files"
  # The harness's own copy: rebuilding meanwhile does not disturb a long round.
  cp "$build/tests/fuzz/harness/fuzz_$h" "$dir/fuzz_$h"
  (
    cd "$dir/files" || exit 1
    ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1} QT_QPA_PLATFORM=offscreen \
      "$dir/fuzz_$h" -fork="$jobs" -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
      -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2560 -max_len=8192 \
      -dict="$work/seeds/tavro.dict" -artifact_prefix="$dir/faults/" \
      "$dir/corpus" "$work/seeds/$h" >"$dir/log" 2>&1
  ) &
  pids+=($!)
done
for p in "${pids[@]}"; do wait "$p"; done

status=0
for h in "${harnesses[@]}"; do
  dir=$work/$h
  echo "== $h"
  grep -E "^#[0-9]+" "$dir/log" | tail -1
  faults=$(find "$dir/faults" -type f | wc -l)
  echo "faults saved: $faults (in $dir/faults)"
  [ "$faults" -eq 0 ] || status=1
done
exit $status
