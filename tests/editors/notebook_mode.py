#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The classic notebook colours a TAVRO cell: a notebook server on the loopback address with
the kernelspec that tavro-kernel --install writes, a notebook opened in headless Chromium,
and the cell's editor (CodeMirror) read back once the kernel has started and named its
mode. Skipped (77) without the notebook, Chromium or Selenium.

Usage: notebook_mode.py TAVRO-KERNEL
"""
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import urllib.request

try:
    import notebook  # noqa: F401  (the classic notebook server)
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
except ImportError as e:
    print("skipped: %s" % e)
    sys.exit(77)
chromium, driver = shutil.which("chromium"), shutil.which("chromedriver")
if not chromium or not driver:
    print("skipped: chromium or chromedriver not found")
    sys.exit(77)

kernel = os.path.abspath(sys.argv[1])
work = tempfile.mkdtemp(prefix="tavro-notebook-")
env = dict(os.environ, JUPYTER_DATA_DIR=os.path.join(work, "data"),
           JUPYTER_CONFIG_DIR=os.path.join(work, "config"),
           JUPYTER_RUNTIME_DIR=os.path.join(work, "runtime"), QT_QPA_PLATFORM="offscreen")
subprocess.run([kernel, "--install", "--user"], env=env, check=True, stdout=subprocess.DEVNULL)

CELL = 'x := abs(-3) + 1.5; $ a note\nif x /= om then print("hi"); end;\n!echo on'
WANT = [("abs", "cm-builtin"), ("3", "cm-number"), ("1.5", "cm-number"), ("$ a note", "cm-comment"),
        ("if", "cm-keyword"), ("om", "cm-atom"), ('"hi"', "cm-string"), ("!echo on", "cm-meta"),
        (":=", "cm-operator")]
with open(os.path.join(work, "cells.ipynb"), "w") as f:
    json.dump({"cells": [{"cell_type": "code", "metadata": {}, "execution_count": None,
                          "outputs": [], "source": CELL}],
               "metadata": {"kernelspec": {"name": "tavro", "display_name": "TAVRO",
                                           "language": "tavro"}},
               "nbformat": 4, "nbformat_minor": 5}, f)

with socket.socket() as s:
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
token = "tavro-test"
server = subprocess.Popen(
    [sys.executable, "-m", "notebook", "--no-browser", "--allow-root", "--ip=127.0.0.1",
     "--port=%d" % port, "--NotebookApp.port_retries=0", "--NotebookApp.token=" + token,
     "--notebook-dir=" + work], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
failures = []
browser = None
try:
    base = "http://127.0.0.1:%d" % port
    for _ in range(150):
        try:
            urllib.request.urlopen("%s/api?token=%s" % (base, token), timeout=2)
            break
        except OSError:
            time.sleep(0.2)
    options = webdriver.ChromeOptions()
    options.binary_location = chromium
    for a in ["--headless=new", "--no-sandbox", "--disable-dev-shm-usage"]:
        options.add_argument(a)
    browser = webdriver.Chrome(service=Service(driver), options=options)
    browser.get("%s/notebooks/cells.ipynb?token=%s" % (base, token))
    state = None
    # A loaded machine may take long to start the kernel that names the mode (the test
    # runs alone: beside other suites on two cores it once waited in vain).
    deadline = time.monotonic() + 180
    while time.monotonic() < deadline:
        state = browser.execute_script("""
            var nb = window.Jupyter && Jupyter.notebook;
            var cell = nb && nb.get_cell && nb.get_cell(0);
            if (!cell || !cell.code_mirror) return null;
            var info = (nb.metadata.language_info || {});
            var spans = [].slice.call(cell.element[0].querySelectorAll('.CodeMirror-code span[class*="cm-"]'));
            return {mode: cell.code_mirror.getOption('mode'), lexer: info.pygments_lexer || null,
                    spans: spans.map(function (s) { return [s.textContent, s.className]; })};""")
        if state and state["mode"] == "tavro" and state["lexer"] and state["spans"]:
            break
        time.sleep(0.2)
    if not state or state["mode"] != "tavro":
        failures.append("the cell's mode is %r, not tavro" % (state and state["mode"]))
    else:
        spans = [tuple(s) for s in state["spans"]]
        for text, cls in WANT:
            if not any(t == text and cls in c.split() for t, c in spans):
                failures.append("%r is not %s: %r" % (text, cls, spans))
        if state["lexer"] != "tavro":
            failures.append("language_info names the lexer %r" % state["lexer"])
finally:
    if browser:
        browser.quit()
    server.terminate()
    try:
        server.wait(timeout=20)
    except subprocess.TimeoutExpired:
        server.kill()
    shutil.rmtree(work, ignore_errors=True)

for f in failures:
    print("FAIL:", f)
if not failures:
    print("the notebook colours a TAVRO cell in %d classes" % len(WANT))
sys.exit(1 if failures else 0)
