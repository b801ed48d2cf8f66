#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Reduces a faulting input of fuzz_front.py to a small one that faults the same way.

  reduce.py TAVRO CASE.tvr [--in CASE.in] [--stdin] [--gc-stress N] [--out SMALL.tvr]

The fault is judged as the fuzzer judges it; the reduction keeps the first word of the
verdict (hang, report, signal, lost, exit). Lines are removed first, then characters.
"""
import argparse
import os
import sys

import fuzz_front as ff


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("tavro")
    ap.add_argument("case")
    ap.add_argument("--in", dest="stdin")
    ap.add_argument("--stdin", action="store_true", help="feed the script on standard input")
    ap.add_argument("--gc-stress", type=int, default=0)
    ap.add_argument("--timeout", type=float, default=10)
    ap.add_argument("--out")
    a = ap.parse_args()
    a.tavro = os.path.abspath(a.tavro)
    script = open(a.case, "rb").read()
    stdin = open(a.stdin, "rb").read() if a.stdin else None

    def verdict(s):
        rc, out, err, t = ff.run_case(a.tavro, s, stdin, a.timeout, a.gc_stress, a.stdin)
        v = ff.judge(rc, out, err, t, s, stdin)
        return v.split()[0] if v else None

    want = verdict(script)
    if not want:
        sys.exit("the input does not fault")
    print("fault:", want, file=sys.stderr)
    for unit in ("lines", "chars"):
        parts = script.splitlines(keepends=True) if unit == "lines" else \
            [script[i:i + 1] for i in range(len(script))]
        n = 2
        while len(parts) >= 2:
            chunk = max(1, len(parts) // n)
            reduced = False
            for start in range(0, len(parts), chunk):
                trial = parts[:start] + parts[start + chunk:]
                if verdict(b"".join(trial)) == want:
                    parts = trial
                    n = max(n - 1, 2)
                    reduced = True
                    break
            if not reduced:
                if chunk == 1:
                    break
                n = min(len(parts), n * 2)
        script = b"".join(parts)
        print("%s: %d bytes" % (unit, len(script)), file=sys.stderr)
    if a.out:
        open(a.out, "wb").write(script)
    sys.stdout.buffer.write(script)


if __name__ == "__main__":
    main()
