#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The web page in a real browser: headless Chromium driven through Selenium against the
built page, served from its folder by python3 -m http.server on a free loopback port.

Usage: browser_test.py WEB_DIR TAVRO [CASE ...]
  WEB_DIR  the folder make web writes (index.html, tavro-web.js, tavro-web.wasm, ...)
  TAVRO    the native terminal interpreter, whose --png picture the canvas must match
Exits 77 (skipped) when chromium, chromedriver or selenium is missing.
"""
import base64
import math
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time

try:
    from selenium import webdriver
    from selenium.webdriver.chrome.options import Options
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.actions.action_builder import ActionBuilder
    from selenium.webdriver.common.keys import Keys
except ImportError:
    print("python3-selenium not found: the browser tests are skipped")
    sys.exit(77)

CHROMEDRIVER = shutil.which("chromedriver") or "/usr/bin/chromedriver"
if not os.path.exists(CHROMEDRIVER) or not (shutil.which("chromium") or shutil.which("chromium-browser")):
    print("chromium or chromedriver not found: the browser tests are skipped")
    sys.exit(77)

WEB_DIR, TAVRO = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
ONLY = sys.argv[3:]
TIMEOUT = 20

# A drawing with every kind of primitive: thin and wide lines, boxes hollow and filled,
# points, text, and the erasable layer over them.
DRAWING = """scale(0, 64, 0, 48); move(10, 10); draw(50, 10); draw(30, 40); draw(10, 10);
rectangle(5, 55, 5, 45); thickline(true); move(2, 2); draw(60, 30); draw(3, 47);
rectangle(20, 40, 20, 30, false); rectangle(42, 50, 30, 40);
thickline(false); point(32, 24, 3); point(40, 40, -2); point(12, 30, 0);
textout(12, 44, "Hello, TAVRO"); erasable(true); rectangle(30, 60, 2, 20, false);
move(0, 48); draw(64, 0);"""


def free_port():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


class Page:
    """One browser on the served page."""

    def __init__(self, base):
        self.base = base
        opts = Options()
        for a in ["--headless=new", "--no-sandbox", "--disable-dev-shm-usage",
                  "--window-size=1400,1000"]:
            opts.add_argument(a)
        self.d = webdriver.Chrome(service=Service(CHROMEDRIVER), options=opts)

    def open(self, url=None, fragment=""):
        self.d.get((url or self.base + "/index.html") + fragment)
        self.wait_prompt(">")

    def js(self, script, *args):
        return self.d.execute_script(script, *args)

    def prompt(self):
        return self.js("return document.getElementById('prompt').textContent").strip()

    def waiting(self):
        return self.js("return !document.getElementById('status').classList.contains('running')"
                       " && document.getElementById('prompt').textContent !== ''")

    def wait_for(self, what, test):
        end = time.time() + TIMEOUT
        while time.time() < end:
            if test():
                return
            time.sleep(0.05)
        raise AssertionError("timed out waiting for %s; output:\n%s" % (what, self.output()))

    def wait_prompt(self, word):
        self.wait_for("the prompt " + word, lambda: self.waiting() and self.prompt() == word)

    def output(self):
        return self.js("return document.getElementById('output').textContent")

    def type(self, line, then=">"):
        """Types a line and presses Enter; waits for the prompt then (None: no wait)."""
        box = self.d.find_element("id", "input")
        box.send_keys(line)
        box.send_keys(Keys.ENTER)
        if then:
            self.wait_prompt(then)

    def run(self, line):
        """Types a line and returns what the console shows for it, its echo included."""
        mark = len(self.output())
        self.type(line)
        return self.output()[mark:]

    def quit(self):
        self.d.quit()


def expect(got, want, what):
    if got != want:
        raise AssertionError("%s: expected %r, got %r" % (what, want, got))


# ---------------------------------------------------------------------------------------
# The cases: each gets a fresh page.

def case_statements(p):
    p.type("x := 2 ** 100; x + 1;")
    p.type("{1, 2} + {3};")
    expect(p.output(), "> x := 2 ** 100; x + 1;\n1267650600228229401496703205377;\n"
           "> {1, 2} + {3};\n{1, 2, 3};\n", "the console")
    # Up recalls the last line, which runs again.
    box = p.d.find_element("id", "input")
    box.send_keys(Keys.ARROW_UP)
    expect(box.get_attribute("value"), "{1, 2} + {3};", "the line recalled")


def case_function(p):
    p.type("f := func(n);", then=">>")
    p.type("  return n * 2;", then=">>")
    p.type("end;")
    expect(p.run("f(21);"), "> f(21);\n42;\n", "the function's result")


def case_error_then_next(p):
    p.type("1 + [1];")
    out = p.output()
    if "!Error" not in out:
        raise AssertionError("no error reported:\n" + out)
    expect(p.run("3 * 3;"), "> 3 * 3;\n9;\n", "the statement after the error")


def canvas_pixels(p):
    return p.js("""var c = document.getElementById('graph');
        var d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data, s = [];
        for (var i = 0; i < d.length; i += 4) s.push(d[i] < 128 ? 1 : 0);
        return [c.width, c.height, s.join('')];""")


def png_pixels(p, png):
    """The PNG decoded by the browser itself, black and white as on the canvas."""
    url = "data:image/png;base64," + base64.b64encode(png).decode()
    return p.d.execute_async_script("""var done = arguments[1], img = new Image();
        img.onload = function () {
          var c = document.createElement('canvas'); c.width = img.width; c.height = img.height;
          var x = c.getContext('2d'); x.drawImage(img, 0, 0);
          var d = x.getImageData(0, 0, c.width, c.height).data, s = [];
          for (var i = 0; i < d.length; i += 4) s.push(d[i] < 128 ? 1 : 0);
          done([c.width, c.height, s.join('')]);
        };
        img.src = arguments[0];""", url)


def case_drawing(p):
    with tempfile.TemporaryDirectory() as work:
        src = os.path.join(work, "draw.tvr")
        with open(src, "w") as f:
            f.write(DRAWING + "\n")
        png = os.path.join(work, "draw.png")
        subprocess.run([TAVRO, "--png", png, src], stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, check=True, timeout=60,
                       env=dict(os.environ, QT_QPA_PLATFORM="offscreen"))
        want = png_pixels(p, open(png, "rb").read())
    for line in DRAWING.split("\n"):
        p.type(line)
    time.sleep(0.3)  # the canvas is painted at the next animation frame
    got = canvas_pixels(p)
    expect(got[:2], want[:2], "the canvas's size")
    if got[2] != want[2]:
        w = got[0]
        diff = [(i % w, i // w) for i in range(len(got[2])) if got[2][i] != want[2][i]]
        raise AssertionError("%d pixels differ from tavro --png, the first %s" % (len(diff), diff[:8]))
    if want[2].count("1") < 500:
        raise AssertionError("the drawing is almost empty")


def case_interrupt(p):
    p.type("k := 0;")
    p.type("while true do k := k + 1; end;", then=None)
    time.sleep(1.0)
    if p.waiting():
        raise AssertionError("the loop is not running:\n" + p.output())
    # The page answers while the loop runs.
    expect(p.js("return document.getElementById('status').textContent").startswith(
        ("Running", "Still running")), True, "the running indication")
    p.d.find_element("id", "interrupt").click()
    p.wait_prompt(">")
    if "INTERRUPT" not in p.output():
        raise AssertionError("no INTERRUPT:\n" + p.output())
    expect(p.run("k > 1000;"), "> k > 1000;\ntrue;\n", "the variable kept")
    # Long arithmetic, which allocates little (the own routines of the web build), stops too.
    p.type("m := 7 ** 600000;", then=None)
    time.sleep(0.5)
    p.d.find_element("id", "interrupt").click()
    p.wait_prompt(">")
    expect(p.output().count("INTERRUPT"), 2, "the interrupts")


def case_read(p):
    p.type("read a;", then="?")
    p.type("20 + 1;")
    p.type("a * 2;")
    expect(p.output(), "> read a;\n? 20 + 1;\n> a * 2;\n42;\n", "the read answered")
    p.type("readf n, w;", then="?")
    p.type("12 abc")
    expect(p.run("[n + 1, w];"), '> [n + 1, w];\n[13, "abc"];\n', "the readf answered")


def case_upload_include(p):
    with tempfile.TemporaryDirectory() as work:
        name = os.path.join(work, "lib.tvr")
        with open(name, "w") as f:
            f.write("g := func(n); return n + 1; end;\nlimit := 41;\n")
        p.d.find_element("id", "upload").send_keys(name)
        p.wait_for("the file in the list",
                   lambda: "lib.tvr" in p.js("return document.getElementById('files').textContent"))
    p.type("!include lib.tvr")
    expect(p.run("g(limit);"), "> g(limit);\n42;\n", "the included function")
    # A file written by the program appears in the list, to be downloaded.
    p.type('h := openw("out.tvr"); print "x := 1;" to h; close(h);')
    p.wait_for("the written file in the list",
               lambda: "out.tvr" in p.js("return document.getElementById('files').textContent"))


def encode(text):
    return base64.urlsafe_b64encode(text.encode()).decode().rstrip("=")


def case_link(p):
    program = "y := 5;\ny * y;"
    p.open(fragment="#code=" + encode(program))
    box = p.d.find_element("id", "input")
    expect(box.get_attribute("value"), program, "the program from the link")
    time.sleep(0.3)
    expect(p.output(), "", "the console before Enter (nothing runs by itself)")
    box.send_keys(Keys.ENTER)
    p.wait_for("the result", lambda: "25;" in p.output())
    expect(p.output(), "> y := 5;\n> y * y;\n25;\n", "the program run")
    # Share makes the link that carries the input box.
    box.send_keys("[1, 2];")
    p.d.find_element("id", "share").click()
    link = p.d.find_element("id", "share-link").get_attribute("value")
    expect(link.split("#code=")[1], encode("[1, 2];"), "the shared link")


def case_pick(p):
    p.type("scale(0, 640, 0, 480);")
    p.type("c := get_coord();", then=None)
    p.wait_for("the pick", lambda: p.js(
        "return document.getElementById('graph').classList.contains('picking')"))
    # The pointer at the canvas's pixel (100, 80), in the page's coordinates.
    x, y = p.js("""var c = document.getElementById('graph'), r = c.getBoundingClientRect();
        return [r.left + c.clientLeft + 100, r.top + c.clientTop + 80];""")
    actions = ActionBuilder(p.d)
    actions.pointer_action.move_to_location(math.ceil(x), math.ceil(y)).click()
    actions.perform()
    p.wait_prompt(">")
    expect(p.run("[fix(c(1)), fix(c(2)), c(3)];"), "> [fix(c(1)), fix(c(2)), c(3)];\n[100, 400, \"\\n\"];\n", "the point picked")


def case_memory(p):
    # The memory directive and the report of a limit exceeded, then a higher limit.
    p.type("!memory 2000000")
    p.type('s := "ab"; for i in [1 .. 22] do s := s + s; end;')
    out = p.output()
    for text in ["New Limit = 2000000", "Data memory limit of 2000000 bytes exceeded",
                 "See help under !memory to increase limit", "!Error: Allocated data memory exhausted"]:
        if text not in out:
            raise AssertionError("no %r in:\n%s" % (text, out))
    p.type("!memory 60000000")
    shown = p.run('s := "ab"; for i in [1 .. 22] do s := s + s; end; #s;')
    expect(shown.split("\n")[1], "8388608;", "the string under the higher limit")


def case_deep_nesting(p):
    # Deeper than the browser's stack holds: each ends in "Stack Overflow", and the next
    # statement runs.
    n = 3000
    lines = ["d := {}; e := {}; for i in [1 .. %d] do d := {d}; e := {e}; end;" % n,
             "d = e;", "#{d, e};", "print(d);", "y := " + "+".join(["1"] * n) + ";",
             "z := " + "-" * n + "1;"]
    for line in lines:
        p.type(line)
    expect(p.run("1 + 1;"), "> 1 + 1;\n2;\n", "the statement after them")
    expect(p.output().count("Stack Overflow"), 3, "the reports")


def case_local_folder(p):
    p.open(url="file://" + WEB_DIR + "/index.html")
    p.type("#[1 .. 10];")
    expect(p.output(), "> #[1 .. 10];\n10;\n", "the page from a folder")


CASES = [case_statements, case_function, case_error_then_next, case_drawing, case_interrupt,
         case_read, case_upload_include, case_link, case_pick, case_memory, case_deep_nesting, case_local_folder]


def main():
    port = free_port()
    server = subprocess.Popen(["/usr/bin/python3", "-m", "http.server", str(port), "--bind",
                               "127.0.0.1", "--directory", WEB_DIR],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    base = "http://127.0.0.1:%d" % port
    passed = failed = 0
    try:
        end = time.time() + 10
        while time.time() < end:
            try:
                socket.create_connection(("127.0.0.1", port), timeout=1).close()
                break
            except OSError:
                time.sleep(0.05)
        for case in CASES:
            name = case.__name__[5:]
            if ONLY and name not in ONLY:
                continue
            page = Page(base)
            try:
                if case not in (case_link, case_local_folder):
                    page.open()
                case(page)
                passed += 1
                print("ok    " + name)
            except Exception as e:  # a failing case is reported, the others still run
                failed += 1
                print("FAIL  %s: %s" % (name, e))
            finally:
                page.quit()
    finally:
        server.terminate()
        server.wait()
    print("%d passed, %d failed" % (passed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
