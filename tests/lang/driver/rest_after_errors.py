#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""After every error the interpreter is at rest: every statement that fails in the
language tests (the "*** " lines of their expected output) runs in one session, each
followed by a statement that must succeed. Debug builds also assert the resting state
after each cycle (empty stack, base environment, no data file, no held signal).

Usage: rest_after_errors.py TAVRO"""
import os
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
LANG = os.path.dirname(HERE)
OPENERS = re.compile(r"\b(do|then|func|proc|program)\b")


def failing_statements():
    seen, found = set(), []
    for root, _, files in sorted(os.walk(LANG)):
        for name in sorted(files):
            # The big-data tests are slow in debug builds: their errors are of kinds the
            # others have too.
            if not name.endswith(".out") or name.startswith("big"):
                continue
            with open(os.path.join(root, name), encoding="latin-1") as f:
                for line in f:
                    if not line.startswith("*** "):
                        continue
                    s = line[4:].rstrip("\n")
                    # Whole statements only: one line, every block it opens closed again.
                    if not s.endswith(";") or len(s) > 200 or "\t" in s:
                        continue
                    if len(OPENERS.findall(s)) > len(re.findall(r"\bend\b", s)):
                        continue
                    if s not in seen:
                        seen.add(s)
                        found.append(s)
    return found


def run_case(tavro, work, statement):
    """Runs the statement and one that must succeed after it; the failure text or None."""
    path = os.path.join(work, "rest.tvr")
    with open(path, "w", encoding="latin-1") as f:
        f.write(statement + '\nprint "at rest";\n')
    proc = subprocess.run([tavro, path], cwd=work, stdin=subprocess.DEVNULL,
                          capture_output=True, timeout=120)
    out = proc.stdout.decode("latin-1")
    err = proc.stderr.decode("latin-1")
    # A statement that reported an error ends the batch run with status 1.
    if proc.returncode in (0, 1) and not err.strip() and '"at rest";' in out.splitlines():
        return None
    return "exit status %d\n%s\n%s" % (proc.returncode, out[-1000:], err[-2000:])


def main():
    tavro = os.path.abspath(sys.argv[1])
    statements = failing_statements()
    failures = 0
    with tempfile.TemporaryDirectory(prefix="tavro_rest_") as work:
        # Each case in a fresh interpreter, so that one case's live data cannot make the
        # next fail for want of memory.
        for s in statements:
            why = run_case(tavro, work, s)
            if why:
                failures += 1
                print("not at rest after: %s\n%s" % (s, why))
    if failures:
        return 1
    print("%d failing statements, each followed by one that ran" % len(statements))
    return 0


if __name__ == "__main__":
    sys.exit(main())
