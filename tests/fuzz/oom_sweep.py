#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Allocation-failure sweep: runs each language test with TAVRO_FAIL_ALLOC=N,2N (the Nth
allocation fails, and the 2Nth fails again: a second exhaustion in the same session, so
that the first recovery must leave the store as able to recover) for N = 1, 2, 3, ...
until the test completes without reaching N. After every injected failure the console
must show the exhaustion report, and a statement appended to the test must still run: no
crash, no assertion or sanitizer report, nothing on stderr.

The runs of one test go JOBS at a time (every N is independent of the others); a whole
sweep with --jobs 15 takes about ten minutes here.

Usage: oom_sweep.py TAVRO [--tests GLOB,...] [--max-n N] [--stride S] [--jobs J]"""
import argparse
import concurrent.futures
import fnmatch
import os
import subprocess
import sys
import tempfile

LANG = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "lang")
REPORT = "!Error: Allocated data memory exhausted"
MARKER = 'print "oom sweep: at rest";'


def lang_tests(patterns):
    found = []
    for root, _, files in sorted(os.walk(LANG)):
        for name in sorted(files):
            if not name.endswith(".tvr"):
                continue
            base = os.path.join(root, name[:-4])
            rel = os.path.relpath(base, LANG)
            # Tests that write files run in scratch directories; big ones take too long.
            if os.path.exists(base + ".scratch") or os.path.basename(base).startswith("big"):
                continue
            if patterns and not any(fnmatch.fnmatch(rel, p) for p in patterns):
                continue
            found.append(base)
    return found


def run(tavro, base, script, n):
    stdin = base + ".in"
    env = dict(os.environ, TAVRO_FAIL_ALLOC="%d,%d" % (n, 2 * n) if n else "0")
    env.pop("TAVRO_GC_STRESS", None)
    with open(stdin if os.path.exists(stdin) else os.devnull, "rb") as f:
        proc = subprocess.run([tavro, script], cwd=os.path.dirname(base), stdin=f,
                              capture_output=True, env=env, timeout=120)
    return proc.returncode, proc.stdout.decode("latin-1"), proc.stderr.decode("latin-1")


def check(tavro, base, script, n, baseline, ends):
    """Whether run n reached its injected failure, and what went wrong there."""
    status, out, err = run(tavro, base, script, n)
    if out.count(REPORT) <= baseline:
        return False, []  # the test completed without reaching allocation n
    why = []
    # The exhaustion is an error: the batch run ends with status 1.
    if status != 1:
        why.append("exit status %d" % status)
    if err.strip():
        why.append("stderr: " + err.strip()[-500:])
    # Whether the failure hit the test or one of the markers, some marker runs.
    if ends and MARKER[6:] not in out:
        why.append("the statement after the test did not run")
    return True, why


def sweep(tavro, base, max_n, stride, pool, jobs):
    """The failures found for one test (texts), and the number of runs."""
    with open(base + ".tvr", encoding="latin-1") as f:
        text = f.read()
    fd, script = tempfile.mkstemp(suffix=".tvr", prefix="oom_")
    with os.fdopen(fd, "w", encoding="latin-1") as f:
        # Three times: a failure injected while the first is scanned leaves the rest of its
        # line to the parser, whose syntax error clears the next line as well.
        f.write(text + ("" if text.endswith("\n") else "\n") + (MARKER + "\n") * 3)
    failures, runs = [], 0
    try:
        status, out, err = run(tavro, base, script, 0)
        baseline = out.count(REPORT)
        ends = out.rstrip().endswith(MARKER[6:])  # a test that quits early never does
        n = 1
        done = False
        while n <= max_n and not done and len(failures) < 5:
            batch = [n + i * stride for i in range(jobs) if n + i * stride <= max_n]
            m = len(batch)
            results = pool.map(check, [tavro] * m, [base] * m, [script] * m, batch,
                               [baseline] * m, [ends] * m)
            for k, (reached, why) in zip(batch, results):
                runs += 1
                if not reached:
                    done = True
                    break
                if why:
                    failures.append("N=%d: %s" % (k, "; ".join(why)))
                    if len(failures) >= 5:
                        break
            n = batch[-1] + stride
    finally:
        os.remove(script)
    return failures, runs


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("tavro")
    ap.add_argument("--tests", default="", help="comma-separated globs, relative to tests/lang")
    ap.add_argument("--max-n", type=int, default=10 ** 9)
    ap.add_argument("--stride", type=int, default=1)
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 1)
    args = ap.parse_args()
    tavro = os.path.abspath(args.tavro)
    bad = 0
    total = 0
    pool = concurrent.futures.ProcessPoolExecutor(max_workers=args.jobs)
    for base in lang_tests([p for p in args.tests.split(",") if p]):
        failures, runs = sweep(tavro, base, args.max_n, args.stride, pool, args.jobs)
        total += runs
        for f in failures:
            print("%s: %s" % (os.path.relpath(base, LANG), f))
        bad += bool(failures)
    print("%d runs, %d tests with failures" % (total, bad))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
