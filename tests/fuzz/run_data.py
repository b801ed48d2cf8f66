#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Runs programs of gen_data.py (and the fixed probes of probes_data.py) through the
interpreter and reports every fault: a crash, a sanitizer report, an assertion, a hang, or
a run that ends without its sentinel line.

  run_data.py TAVRO [--seeds A:B] [--count N] [--stress N] [--timeout S] [--jobs J]
              [--keep DIR] [--probes] [--quick]

Exit status 0 when no fault was seen, 1 otherwise. --quick is the short deterministic
round used by CTest. Failing programs are written to DIR (default ./fuzz-faults).
"""
import argparse
import concurrent.futures as cf
import os
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # the source tree stays clean
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gen_data  # noqa: E402
import probes_data  # noqa: E402

FAULT_MARKS = ["AddressSanitizer", "runtime error:", "Assertion failed", "LeakSanitizer",
               "UndefinedBehaviorSanitizer", "Segmentation fault", "terminate called"]
# A broken law of the values, printed by a generated check (the source line quoted in an
# error report holds the same text, but not at the start of a line).
LAW_MARK = '"INVARIANT-FAIL'



def classify(rc, out, timed_out, sentinel):
    if timed_out:
        return "hang"
    for mark in FAULT_MARKS:
        if mark in out:
            return mark
    if any(line.startswith(LAW_MARK) for line in out.splitlines()):
        return "law broken"
    if rc < 0 or rc >= 128:
        return "signal %d" % rc
    if "Syntax error" in out:
        return "syntax (generator)"
    if sentinel and sentinel not in out:
        return "stopped early (rc %d)" % rc
    return None


def run_one(tavro, text, stress, timeout, sentinel):
    with tempfile.NamedTemporaryFile("w", suffix=".tvr", delete=False) as f:
        f.write(text)
        path = f.name
    env = dict(os.environ)
    env["ASAN_OPTIONS"] = "detect_leaks=0:abort_on_error=0"
    env["UBSAN_OPTIONS"] = "print_stacktrace=1"
    if stress:
        env["TAVRO_GC_STRESS"] = str(stress)
    else:
        env.pop("TAVRO_GC_STRESS", None)
    try:
        p = subprocess.run([tavro, path], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                           stderr=subprocess.STDOUT, timeout=timeout, env=env)
        out, rc, timed_out = p.stdout.decode("latin-1"), p.returncode, False
    except subprocess.TimeoutExpired as e:
        out, rc, timed_out = (e.stdout or b"").decode("latin-1"), -1, True
    finally:
        os.unlink(path)
    # Reports name the file, a fresh one each run: it reads as one name.
    out = out.replace(path + ":", "case.tvr:")
    return classify(rc, out, timed_out, sentinel), out


def job(args):
    tavro, name, text, stress, timeout, sentinel = args
    verdict, out = run_one(tavro, text, stress, timeout, sentinel)
    return name, stress, verdict, out, text


def cases(opts):
    if opts.probes or opts.quick:
        for name, text in probes_data.PROBES:
            if opts.quick and name in probes_data.SLOW:
                continue
            yield "probe-" + name, text, probes_data.SENTINEL, name not in probes_data.SLOW
    if opts.quick:
        seeds = range(1, 9)
    elif opts.seeds:
        a, b = opts.seeds.split(":")
        seeds = range(int(a), int(b))
    else:
        seeds = range(1, 1 + opts.count) if not opts.probes else range(0)
    for s in seeds:
        yield ("seed-%d" % s, gen_data.Gen(s).program(opts.statements), gen_data.SENTINEL,
               True)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("tavro")
    ap.add_argument("--seeds")
    ap.add_argument("--count", type=int, default=100)
    ap.add_argument("--statements", type=int, default=40)
    ap.add_argument("--stress", type=int, default=20)
    ap.add_argument("--timeout", type=float, default=60)
    ap.add_argument("--stress-timeout", type=float, default=240)
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    ap.add_argument("--keep", default="fuzz-faults")
    ap.add_argument("--probes", action="store_true")
    ap.add_argument("--quick", action="store_true")
    ap.add_argument("--no-plain", action="store_true", help="only the collector stress run")
    opts = ap.parse_args()
    if opts.quick:
        opts.statements = 25
    work = []
    for name, text, sentinel, stress_ok in cases(opts):
        modes = [] if opts.no_plain else [0]
        if opts.stress and stress_ok:
            modes.append(opts.stress)
        for stress in modes:
            limit = opts.stress_timeout if stress else opts.timeout
            work.append((opts.tavro, name, text, stress, limit, sentinel))
    faults = 0
    plain = {}  # name -> output of a clean run without collector stress
    with cf.ThreadPoolExecutor(max_workers=opts.jobs) as ex:
        for name, stress, verdict, out, text in ex.map(job, work):
            # The collector must not change what a program prints: a block freed while
            # still in use shows up as a different value long before it crashes. Memory
            # exhaustion may come at another point under stress, so those runs are skipped.
            comparable = verdict is None and "memory exhausted" not in out
            if comparable and not stress:
                plain[name] = out
            elif comparable and name in plain and plain[name] != out:
                verdict = "output differs under collector stress"
            if verdict is None:
                continue
            faults += 1
            tag = "%s%s" % (name, "-gc%d" % stress if stress else "")
            os.makedirs(opts.keep, exist_ok=True)
            with open(os.path.join(opts.keep, tag + ".tvr"), "w") as f:
                f.write(text)
            with open(os.path.join(opts.keep, tag + ".log"), "w") as f:
                f.write(out)
            if verdict.startswith("output differs"):
                with open(os.path.join(opts.keep, name + ".plain.log"), "w") as f:
                    f.write(plain[name])
            print("FAULT %s: %s" % (tag, verdict))
            tail = [l for l in out.splitlines()
                    if any(m in l for m in FAULT_MARKS) or l.startswith(LAW_MARK)]
            for line in (tail or out.splitlines()[-5:])[:5]:
                print("    " + line[:200])
    total = len(work)
    print("%d passed, %d failed" % (total - faults, faults))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
