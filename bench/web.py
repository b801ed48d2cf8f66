#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The web build measured: the size of the page's download (plain and gzip), the page's
start-up to the first prompt in headless Chromium, and the time of every benchmark
program under the native interpreter against the web build's terminal host under Node
(whole processes, interleaved, medians), with the page's own time for each (from Enter to
the next prompt, the program put into the page's files and included).

usage: bench/web.py TAVRO WEB_BUILD [--runs N] [--no-page] [NAME ...]
  TAVRO      the native terminal interpreter (build/src/tavro)
  WEB_BUILD  the web build's folder (build-web): src/tavro.js and web/"""

import argparse
import gzip
import math
import os
import socket
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))


def timed(cmd):
    with open(os.devnull) as null:
        t0 = time.perf_counter()
        proc = subprocess.run(cmd, stdin=null, capture_output=True)
        ms = (time.perf_counter() - t0) * 1000.0
    out = proc.stdout.decode("latin-1") + proc.stderr.decode("latin-1")
    ok = proc.returncode == 0 and "\n!Error" not in out and "\n!Syntax" not in out
    return ms, ok, out


def sizes(web):
    rows = []
    total = total_gz = 0
    for name in ["index.html", "tavro.js", "tavro.css", "tavro-web.js", "tavro-web.wasm"]:
        data = open(os.path.join(web, name), "rb").read()
        gz = len(gzip.compress(data, 9))
        rows.append((name, len(data), gz))
        total += len(data)
        total_gz += gz
    rows.append(("total (served from a server)", total, total_gz))
    return rows


class Browser:
    def __init__(self, web):
        from selenium import webdriver
        from selenium.webdriver.chrome.options import Options
        from selenium.webdriver.chrome.service import Service
        s = socket.socket()
        s.bind(("127.0.0.1", 0))
        self.port = s.getsockname()[1]
        s.close()
        self.server = subprocess.Popen(["/usr/bin/python3", "-m", "http.server", str(self.port),
                                        "--bind", "127.0.0.1", "--directory", web],
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(0.5)
        opts = Options()
        for a in ["--headless=new", "--no-sandbox", "--disable-dev-shm-usage"]:
            opts.add_argument(a)
        self.d = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=opts)

    def load(self):
        """Milliseconds from the start of navigation to the first prompt."""
        self.d.get("http://127.0.0.1:%d/index.html?%f" % (self.port, time.time()))
        end = time.time() + 30
        while time.time() < end:
            t = self.d.execute_script("return Tavro.times.firstPrompt")
            if t is not None:
                return t
            time.sleep(0.02)
        raise RuntimeError("the page did not start")

    def run(self, name, text):
        """Milliseconds from Enter to the next prompt for !include of the program."""
        self.d.execute_script("Module.FS.writeFile(arguments[0], arguments[1]);", name, text)
        start = self.d.execute_script("""var t = performance.now(), box = document.getElementById('input');
            box.value = '!include ' + arguments[0];
            box.dispatchEvent(new KeyboardEvent('keydown', {key: 'Enter', bubbles: true}));
            return t;""", name)
        end = time.time() + 600
        while time.time() < end:
            t = self.d.execute_script("return Tavro.times.lastPrompt")
            if t > start and self.d.execute_script(
                    "return !document.getElementById('status').classList.contains('running')"):
                out = self.d.execute_script("return document.getElementById('output').textContent")
                ok = "\n!Error" not in out and "\n!Syntax" not in out
                return t - start, ok
            time.sleep(0.02)
        raise RuntimeError("%s did not end" % name)

    def quit(self):
        self.d.quit()
        self.server.terminate()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("tavro")
    ap.add_argument("web_build")
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--no-page", action="store_true")
    ap.add_argument("names", nargs="*")
    args = ap.parse_intermixed_args()
    web = os.path.join(args.web_build, "web")
    node = ["node", "--no-experimental-fetch", "--stack-size=4000",
            os.path.join(args.web_build, "src", "tavro.js")]
    names = args.names or sorted(f[:-4] for f in os.listdir(HERE) if f.endswith(".tvr"))

    print("| file | bytes | gzip bytes |")
    print("|---|---:|---:|")
    for name, n, gz in sizes(web):
        print("| %s | %d | %d |" % (name, n, gz))
    print()

    browser = None if args.no_page else Browser(web)
    try:
        if browser:
            loads = [browser.load() for _ in range(5)]
            print("Page start-up to the first prompt: median %.0f ms (of %s)\n"
                  % (statistics.median(loads), ", ".join("%.0f" % t for t in loads)))
        # The start-up of each process alone, on an empty program, is taken off its times
        # for the ratio of the work itself (the page's times have none).
        with open(os.path.join(args.web_build, "empty.tvr"), "w") as f:
            f.write("\n")
        empty = os.path.join(args.web_build, "empty.tvr")
        n0 = statistics.median(timed([args.tavro, empty])[0] for _ in range(5))
        w0 = statistics.median(timed(node + [empty])[0] for _ in range(5))
        print("Start-up of a process on an empty program: native %.0f ms, Node %.0f ms.\n"
              % (n0, w0))
        print("| benchmark | native ms | Node ms | Node/native | work: Node/native | page ms |"
              " page/native work |")
        print("|---|---:|---:|---:|---:|---:|---:|")
        ratios, page_ratios = [], []
        for name in names:
            tvr = os.path.join(HERE, name + ".tvr")
            n_times, w_times, p_times, bad = [], [], [], False
            for _ in range(args.runs):
                ms, ok, _ = timed([args.tavro, tvr])
                n_times.append(ms)
                ms2, ok2, _ = timed(node + [tvr])
                w_times.append(ms2)
                bad = bad or not ok or not ok2
            if browser:
                text = open(tvr, encoding="latin-1").read()
                for _ in range(args.runs):
                    browser.load()
                    ms, ok = browser.run(name + ".tvr", text)
                    p_times.append(ms)
                    bad = bad or not ok
            n, w = statistics.median(n_times), statistics.median(w_times)
            work = max(w - w0, 1) / max(n - n0, 1)
            ratios.append(work)
            page = " | "
            if p_times:
                p = statistics.median(p_times)
                page_ratios.append(p / max(n - n0, 1))
                page = "%.0f | %.2f" % (p, page_ratios[-1])
            print("| %s%s | %.0f | %.0f | %.2f | %.2f | %s |"
                  % (name, " (failed)" if bad else "", n, w, w / n, work, page))
            sys.stdout.flush()
        gm = lambda r: math.exp(sum(math.log(x) for x in r) / len(r))
        print("| geometric mean of the work | | | | %.2f | | %s |"
              % (gm(ratios), "%.2f" % gm(page_ratios) if page_ratios else ""))
    finally:
        if browser:
            browser.quit()
    return 0


if __name__ == "__main__":
    sys.exit(main())
