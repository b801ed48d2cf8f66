#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The Jupyter kernel driven through jupyter_client as a notebook would: output, errors,
warnings, variables kept between cells, read through stdin, interrupts (SIGINT and
interrupt_request), is_complete, completion, inspection, and a picture compared with the
one tavro --png draws. Usage: session.py KERNEL TAVRO"""
import atexit, base64, json, os, re, signal, subprocess, sys, tempfile, threading, time

try:
    from jupyter_client import KernelManager
except ImportError:
    print("jupyter_client not found: the kernel session test is skipped")
    sys.exit(77)

kernel, tavro = sys.argv[1], sys.argv[2]
work = tempfile.mkdtemp(prefix="tavro-kernel-")
subprocess.run([kernel, "--install", "--prefix", work], check=True, stdout=subprocess.DEVNULL)
os.environ["JUPYTER_PATH"] = os.path.join(work, "share", "jupyter")
failures = []


def check(cond, what):
    if not cond:
        failures.append(what)
        print("FAIL:", what)


km = KernelManager(kernel_name="tavro")
km.start_kernel()
def end_kernel():
    if km.is_alive():
        km.shutdown_kernel(now=True)
atexit.register(end_kernel)
kc = km.client()
kc.start_channels()
kc.wait_for_ready(timeout=30)


def interrupt_request():
    kc.control_channel.send(kc.session.msg("interrupt_request", {}))


def run(code, stdin=None, interrupt_after=None, interrupt=None):
    """Runs a cell; returns (reply content, stream text, results, errors, displays). With
    stdin and interrupt, the interrupt comes while the first read waits for its answer."""
    msg_id = kc.execute(code, allow_stdin=stdin is not None)
    if interrupt_after is not None:
        threading.Timer(interrupt_after, interrupt or km.interrupt_kernel).start()
    if stdin is not None:
        for answer in stdin:
            req = kc.get_stdin_msg(timeout=30)
            check(req["content"]["prompt"] == "?", "the read's prompt is ?: %r" % req["content"])
            if interrupt is not None and interrupt_after is None:
                # The signal is sent at once; interrupt_request once it is answered.
                interrupt()
                if interrupt == interrupt_request:
                    kc.get_control_msg(timeout=30)
            kc.input(answer)
    stream, results, errors, displays = "", [], [], []
    while True:
        m = kc.get_iopub_msg(timeout=60)
        if m["parent_header"].get("msg_id") != msg_id:
            continue
        t, c = m["msg_type"], m["content"]
        if t == "stream":
            stream += c["text"]
        elif t == "execute_result":
            results.append(c["data"]["text/plain"])
        elif t == "error":
            errors.append(c)
        elif t == "display_data":
            displays.append(c["data"])
        elif t == "status" and c["execution_state"] == "idle":
            break
    reply = kc.get_shell_msg(timeout=30)
    return reply["content"], stream, results, errors, displays


def shell_reply(msg_id):
    while True:
        m = kc.get_shell_msg(timeout=30)
        if m["parent_header"].get("msg_id") == msg_id:
            return m["content"]


def tavro_output(code):
    """What the terminal host prints for code run as a file."""
    path = os.path.join(work, "run.tvr")
    with open(path, "w") as f:
        f.write(code)
    out = subprocess.run([tavro, path], stdin=subprocess.DEVNULL, capture_output=True,
                         text=True, env=dict(os.environ, QT_QPA_PLATFORM="offscreen")).stdout
    # A cell is no file: the place line of each report goes.
    return re.sub(r"(?m)^" + re.escape(path) + r":[0-9]+:\n", "", out)


# --install --user writes the kernelspec into the user's Jupyter data directory.
user_dir = os.path.join(work, "user")
subprocess.run([kernel, "--install", "--user"], check=True, stdout=subprocess.DEVNULL,
               env=dict(os.environ, JUPYTER_DATA_DIR=user_dir))
kernel_dir = os.path.join(user_dir, "kernels", "tavro")
with open(os.path.join(kernel_dir, "kernel.json")) as f:
    kernel_json = json.load(f)
check(kernel_json["language"] == "tavro" and os.path.samefile(kernel_json["argv"][0], kernel)
      and os.path.exists(os.path.join(kernel_dir, "logo-64x64.png"))
      and "defineSimpleMode(\"tavro\"" in open(os.path.join(kernel_dir, "kernel.js")).read(),
      "--install --user: %r" % kernel_json)

info = kc.kernel_info(reply=True)["content"]
lang = info["language_info"]
check(lang["name"] == "tavro" and lang["file_extension"] == ".tvr" and lang["version"]
      and lang["mimetype"] == "text/x-tavro" and lang["pygments_lexer"] == "tavro"
      and lang["codemirror_mode"] == "tavro", "kernel_info: %r" % info)

reply, out, res, err, _ = run('print("hello"); x := 6 * 7;\nx;')
check(reply["status"] == "ok" and "hello" in out, "output text: %r %r" % (reply, out))
check(res == ["42;"], "trailing expression as result: %r" % res)

# A line of megabytes is handed over piece by piece in linear time (quadratic, this took
# minutes).
reply, out, _, _, _ = run("$ " + "x" * 10000000 + "\nprint(\"after the long line\");")
check(reply["status"] == "ok" and "after the long line" in out, "long line: %r" % reply)

# NUL bytes in a cell are nothing, as in a file: a line of them alone did end the kernel.
reply, out, _, _, _ = run("print(\"before\");\n\0\0\0\nprint(\"af\0ter\");")
check(reply["status"] == "ok" and "before" in out and "after" in out, "NUL bytes: %r %r" % (reply, out))

# An interrupt whose line goes on into an unfinished statement at the end of the cell:
# dropping the rest of the line asked for more input without end, until the stack
# overflowed.
reply, out, _, _, _ = run("spin := 0; while true do spin := spin + 1; end; y := [1, 2,",
                          interrupt_after=1)
reply, out, _, _, _ = run("print(\"after the interrupted line\");")
check(reply["status"] == "ok" and "after the interrupted line" in out,
      "interrupted unfinished line: %r %r" % (reply, out))

# An error's text is the console's report; the rest of the cell is not run.
reply, out, res, err, _ = run('y := x + "a";\nprint("not run");')
report = tavro_output('x := 42;\ny := x + "a";\n').strip("\n")
check(reply["status"] == "error" and err and err[0]["evalue"].strip("\n") == report
      and reply["evalue"] == err[0]["evalue"] and "not run" not in out,
      "error reply: %r %r %r" % (reply, err, report))
reply, out, res, err, _ = run("x + 1;")
check(reply["status"] == "ok" and res == ["43;"], "next cell after an error: %r %r" % (reply, res))

# A warning lets its statement run: it is output, and the cell goes on.
reply, out, res, err, _ = run('w := 2.0e;\nprint("after");\nw;')
check(reply["status"] == "ok" and not err and "!Syntax: Badly formed float" in out
      and "after" in out and res == ["2.000;"], "a warning is output: %r %r %r" % (reply, out, res))

reply, out, res, err, _ = run('v := ;\nprint("not run");')
check(reply["status"] == "error" and "!Syntax error" in reply["evalue"] and "not run" not in out,
      "a syntax error is an error reply: %r %r" % (reply, out))

reply, out, res, err, _ = run("get_coord();")
check(reply["status"] == "error" and "no point can be picked" in reply["evalue"],
      "get_coord says no point can be picked: %r" % reply)

# read takes the next input unit: the cell has none left, so the front end is asked.
reply, out, res, err, _ = run("read z;", stdin=["21;"])
reply, out, res, err, _ = run("z * 2;")
check(reply["status"] == "ok" and res == ["42;"], "read answered through stdin: %r %r" % (reply, res))
reply, out, res, err, _ = run("readf t: 5;", stdin=["abcde"])
reply, out, res, err, _ = run("t;")
check(res == ['"abcde";'], "readf answered through stdin: %r %r" % (reply, res))
reply, out, res, err, _ = run("read z;")
check(reply["status"] == "error", "read without stdin ends, with an error: %r" % reply)
# An interrupt while the read waits abandons it with its statement, as at the console.
for interrupt in [km.interrupt_kernel, interrupt_request]:
    reply, out, res, err, _ = run("read q;", stdin=["5;"], interrupt=interrupt)
    check(reply["status"] == "error" and err and err[0]["evalue"].strip() == "INTERRUPT",
          "an interrupt at the read's prompt: %r %r" % (reply, err))
reply, out, res, err, _ = run("q;")
check(res == ["OM;"], "the abandoned read assigned nothing: %r" % res)

reply, out, res, err, _ = run("i := 0; while true do i := i + 1; w := [i]; end;",
                              interrupt_after=1.0)
check(reply["status"] == "error" and err and "INTERRUPT" in err[0]["evalue"],
      "interrupt of a long loop: %r %r" % (reply, err))
reply, out, res, err, _ = run("x;")
check(res == ["42;"], "variables kept after the interrupt: %r" % res)

# interrupt_request (interrupt_mode "message") comes on the control channel while the cell
# runs, and interrupts it as the signal does.
reply, out, res, err, _ = run("j := 0; while true do j := j + 1; w := [j]; end;",
                              interrupt_after=1.0, interrupt=interrupt_request)
check(reply["status"] == "error" and err and err[0]["evalue"].strip() == "INTERRUPT",
      "interrupt_request during a long loop: %r %r" % (reply, err))
c = kc.get_control_msg(timeout=30)
check(c["msg_type"] == "interrupt_reply" and c["content"]["status"] == "ok",
      "interrupt_reply: %r" % c)
reply, out, res, err, _ = run("[x, j > 0];")
check(res == ["[42, true];"], "variables kept after interrupt_request: %r" % res)

# An interrupt while no cell runs belongs to none: the next cell runs whole.
os.kill(km.provisioner.process.pid, signal.SIGINT)
interrupt_request()
kc.get_control_msg(timeout=30)
reply, out, res, err, _ = run("k := 0; for n in [1..20000] do k := k + 1; end; k;")
check(reply["status"] == "ok" and res == ["20000;"],
      "an idle interrupt is dropped: %r %r" % (reply, res))

for code, status in [("x := [1,", "incomplete"), ("x := [1, 2];", "complete"),
                     ("if x > 1 then\n  y := 2;", "incomplete"),
                     ("if x > 1 then y := 2; end;", "complete"),
                     ("f := func(a); return a; end func;", "complete"),
                     ('s := "a;', "incomplete"), ("!ids", "complete"),
                     ("print('(');", "complete"), ('print("x;", 1);', "complete"),
                     ("g := [func(a); return a; end func];", "complete"),
                     ("y := 1; $ (\nz := 2;", "complete")]:
    c = shell_reply(kc.is_complete(code))
    check(c["status"] == status, "is_complete on %r: %r" % (code, c))

# Completion of built-ins, keywords, bound names and, after "!", directives.
for code, word, start in [("get_co", "get_coord", 0), ("y := whi", "while", 5),
                          ("print(x + tav", "tavro_var", 10), ("!verb", "verbose", 1)]:
    if word == "tavro_var":
        run("tavro_var := 1;")
    c = shell_reply(kc.complete(code, len(code)))
    check(word in c["matches"] and c["cursor_start"] == start and c["cursor_end"] == len(code),
          "completion of %r: %r" % (code, c))
# Jupyter counts the cursor in characters, not in the bytes of UTF-8.
c = shell_reply(kc.complete('"é"; get_co', 11))
check("get_coord" in c["matches"] and c["cursor_start"] == 5 and c["cursor_end"] == 11,
      "completion after a non-ASCII character: %r" % c)

# Inspection: a built-in's argument count and its row of the manual, a bound name's kind,
# a reserved word's row of the manual.
run("f := abs; g := func(a); return a; end func;")
for code, pos, found, words in [
        ("abs", 3, True, ["abs: built-in function, 1 argument", "absolute value"]),
        ("y := abs(x);", 6, True, ["abs: built-in function"]),
        ('"é" + max(1, ', 12, True, ["max: built-in function, 2 arguments", "the larger"]),
        ("move(1, 2)", 10, True, ["move: built-in function, 2 arguments"]),
        ("clear_screen", 12, True, ["no argument"]),
        ("rectangle", 1, True, ["a varying number of arguments", "hollow"]),
        ("f", 1, True, ["the built-in function abs, 1 argument", "absolute value"]),
        ("x", 1, True, ["x: a variable holding an integer"]),
        ("g", 1, True, ["g: a variable holding a function"]),
        ("while", 5, True, ["while c do ss end;", "loop while c is true"]),
        ("unbound_name", 5, False, []), ("1 + 2", 5, False, [])]:
    c = shell_reply(kc.inspect(code, pos))
    text = c["data"].get("text/plain", "")
    check(c["status"] == "ok" and c["found"] == found and all(w in text for w in words),
          "inspect %r at %d: %r" % (code, pos, c))
# Every built-in has its row of the manual.
reply, out, res, err, _ = run("!locked")
names = [n for line in out.splitlines() if "\t" in line for n in line.split("\t") if n]
check(len(names) == 90, "the built-ins from !locked: %r" % names)
for name in names:
    text = shell_reply(kc.inspect(name, len(name)))["data"].get("text/plain", "")
    check(text.startswith(name + ": built-in function") and len(text.splitlines()) >= 3,
          "the manual describes %s: %r" % (name, text))

# Output bytes that are not UTF-8 arrive as the characters of their numbers (Latin-1), on
# every channel: a stream, an error's report, a result, the history.
reply, out, res, err, _ = run('writeln char(233); writeln "Größe"(1 .. 3);\nchar(233);')
check(reply["status"] == "ok" and "\u00e9\n" in out and "Gr\u00c3" in out and res == ['"\\351";'],
      "bytes that are not UTF-8: %r %r %r" % (reply, out, res))
reply, out, res, err, _ = run("é := 1;")
check(reply["status"] == "error" and "\u00c3" in reply["evalue"] and err
      and err[0]["evalue"] == reply["evalue"], "a name that is not UTF-8: %r" % reply)

# The kinds of report by name; the housekeeping lines of a syntax error's clearing and the
# repeated lines of a runaway recursion are not in the traceback; a warning is on stderr.
reply, out, res, err, _ = run("v := 1 + ;")
check(reply["ename"] == "Syntax" and "!clear" not in "\n".join(reply["traceback"]),
      "a syntax error's name and traceback: %r" % reply)
reply, out, res, err, _ = run("f := func(n); return f(n + 1); end func;\nf(1);")
check(reply["ename"] == "Error" and len(reply["traceback"]) < 20
      and any("repeated" in line for line in reply["traceback"])
      and reply["evalue"].count("stack>>>") > 100, "a runaway recursion: %r" % reply["traceback"])
names = []
for code in ['ww := 2.0e;']:
    msg_id = kc.execute(code)
    while True:
        m = kc.get_iopub_msg(timeout=30)
        if m["parent_header"].get("msg_id") == msg_id and m["msg_type"] == "stream":
            names.append((m["content"]["name"], m["content"]["text"]))
        if m["parent_header"].get("msg_id") == msg_id and m["msg_type"] == "status" \
                and m["content"]["execution_state"] == "idle":
            break
    shell_reply(msg_id)
check(names and all(n == "stderr" for n, t in names if "Badly formed" in t),
      "a warning on stderr: %r" % names)

# A limit past what 32 bits count is said to be so.
reply, out, res, err, _ = run("!memory 30000000000")
check("cannot be reached: the largest limit is 2147483647" in out and "New Limit = 2147483647" in out,
      "!memory past the largest limit: %r" % out)

# The protocol: is_complete says invalid for what no more lines make a statement; silent
# publishes nothing and counts nothing, store_history=False counts nothing; after an error
# the waiting requests are aborted, unless stop_on_error is false; history in integers.
for code in ["x := (1 + ;", "y := [1, 2);", "z := (1;"]:
    c = shell_reply(kc.is_complete(code))
    check(c["status"] == "invalid", "is_complete on %r: %r" % (code, c))
def iopub_of(msg_id):
    msgs = []
    while True:
        m = kc.get_iopub_msg(timeout=30)
        if m["parent_header"].get("msg_id") != msg_id:
            continue
        msgs.append(m)
        if m["msg_type"] == "status" and m["content"]["execution_state"] == "idle":
            return msgs
count = run("1;")[0]["execution_count"]
msg_id = kc.execute('print("quiet"); 5;', silent=True)
quiet = [m["msg_type"] for m in iopub_of(msg_id)]
c = shell_reply(msg_id)
check(quiet == ["status", "status"] and c["execution_count"] == count,
      "silent publishes nothing: %r %r" % (quiet, c))
msg_id = kc.execute("6;", store_history=False)
iopub_of(msg_id)
check(shell_reply(msg_id)["execution_count"] == count, "store_history=False does not count")
check(run("7;")[0]["execution_count"] == count + 1, "the next cell counts on")
dates = []
for stop in [True, False]:
    # The failing cell runs a while first, so that the others wait behind it.
    ids = [kc.execute("k := 0; for n in [1..500000] do k := k + 1; end;\n1 + ;",
                      stop_on_error=stop), kc.execute("8;"), kc.execute("9;")]
    replies = [shell_reply(i) for i in ids]
    for i in ids:
        dates += [m["header"]["date"] for m in iopub_of(i)]
    statuses = [r["status"] for r in replies]
    check(statuses == (["error", "aborted", "aborted"] if stop else ["error", "ok", "ok"]),
          "stop_on_error=%s: %r" % (stop, statuses))
check(dates == sorted(dates) and all(d.tzinfo for d in dates), "header dates in order")
# A request sent once the error's reply is in runs: only those already waiting are aborted.
late = [(run("1 + ;")[0]["status"], run("2;")[0]["status"]) for _ in range(20)]
check(set(late) == {("error", "ok")}, "requests sent after an error run: %r" % late)
h = shell_reply(kc.history(hist_access_type="tail", n=2))
check(len(h["history"]) == 2 and all(isinstance(e[0], int) and isinstance(e[1], int)
                                     for e in h["history"]), "history tail: %r" % h)
h = shell_reply(kc.history(hist_access_type="search", pattern="x := 6 *"))
check(h["history"] == [], "a glob matches whole inputs: %r" % h)
h = shell_reply(kc.history(hist_access_type="search", pattern="x := 6 *", unique=True))
h2 = shell_reply(kc.history(hist_access_type="search", pattern="print(*x;"))
check(len(h2["history"]) == 1 and h2["history"][0][1] == 1, "a glob search: %r" % h2)
kc.shell_channel.send(kc.session.msg("comm_open", {"comm_id": "c1", "target_name": "none",
                                                   "data": {}}))
closed = None
for _ in range(10):
    m = kc.get_iopub_msg(timeout=30)
    if m["msg_type"] == "comm_close":
        closed = m["content"]
        break
check(closed and closed["comm_id"] == "c1", "comm_open to no target is closed: %r" % closed)

# Inspection of a variable: its kind, size and value; completion not inside a string or a
# comment.
run('sv := {1, 2, 3}; st := "abc";')
for name, words in [("sv", ["a set, 3 elements", "{1, 2, 3}"]), ("st", ["3 characters", "abc"])]:
    text = shell_reply(kc.inspect(name, len(name)))["data"].get("text/plain", "")
    check(all(w in text for w in words), "inspect %s: %r" % (name, text))
for code in ['print("get_co', "x; $ get_co"]:
    c = shell_reply(kc.complete(code, len(code)))
    check(c["matches"] == [], "no completion in %r: %r" % (code, c))
check(info["help_links"] and info["help_links"][0]["url"].endswith("README.md"),
      "help_links: %r" % info["help_links"])

draw = "move(0, 15); draw(40, 15); move(10, 10); draw(300, 200);\n"
reply, out, res, err, disp = run(draw)
check(len(disp) == 1 and "image/png" in disp[0], "a drawing cell shows a picture: %r" % disp)
reply, out, res, err, disp2 = run("x;")
check(not disp2, "a cell that draws nothing shows no picture")

# A restart begins a fresh interpreter; a shutdown request ends the process.
km.restart_kernel(now=False)
kc.wait_for_ready(timeout=30)
reply, out, res, err, _ = run("x;")
check(res == ["OM;"],
      "a restart forgets the variables: %r %r" % (reply, res))
reply, out, res, err, _ = run("1 + 1;")
check(res == ["2;"], "the restarted kernel runs cells: %r" % res)
# jupyter_client sends it on the control channel.
msg_id = kc.shutdown()
c = {}
for _ in range(10):
    m = kc.get_control_msg(timeout=30)
    if m["parent_header"].get("msg_id") == msg_id:
        c = m["content"]
        break
check(c.get("status") == "ok" and c.get("restart") is False, "shutdown_reply: %r" % c)
try:
    km.provisioner.process.wait(timeout=15)
except subprocess.TimeoutExpired:
    pass
kc.stop_channels()
check(not km.is_alive(), "shutdown_request ends the kernel")

if disp:
    png = base64.b64decode(disp[0]["image/png"])
    with open(os.path.join(work, "draw.tvr"), "w") as f:
        f.write(draw)
    subprocess.run([tavro, "--png", os.path.join(work, "t.png"), os.path.join(work, "draw.tvr")],
                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, check=True,
                   env=dict(os.environ, QT_QPA_PLATFORM="offscreen"))
    with open(os.path.join(work, "t.png"), "rb") as f:
        check(f.read() == png, "the kernel's picture is the one tavro --png draws")

# The example notebook of the manual runs with nbclient, every cell without an error, the
# drawing cell with its picture.
try:
    import nbclient, nbformat
except ImportError:
    nbclient = None
if nbclient:
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "docs", "kernel",
                        "example.ipynb")
    nb = nbformat.read(path, as_version=4)
    nbclient.NotebookClient(nb, timeout=60, kernel_name="tavro").execute()
    outputs = [o for c in nb.cells if c.cell_type == "code" for o in c.outputs]
    check(not [o for o in outputs if o.output_type == "error"], "the example notebook runs")
    check([o for o in outputs if "image/png" in o.get("data", {})], "its picture is shown")
    check(nb.metadata.language_info.get("pygments_lexer") == "tavro",
          "the executed notebook names the lexer: %r" % nb.metadata.language_info)

# !quit answers its cell with the output and an ask_exit payload, then the kernel ends.
km2 = KernelManager(kernel_name="tavro")
errors_path = os.path.join(work, "kernel2.err")
errors = open(errors_path, "w")
km2.start_kernel(stderr=errors)
kc2 = km2.client()
kc2.start_channels()
kc2.wait_for_ready(timeout=30)
msg_id = kc2.execute('print("bye");\n!quit')
stream, idle = "", False
while not idle:
    m = kc2.get_iopub_msg(timeout=30)
    if m["parent_header"].get("msg_id") == msg_id:
        stream += m["content"].get("text", "")
        idle = m["msg_type"] == "status" and m["content"]["execution_state"] == "idle"
c = kc2.get_shell_msg(timeout=30)["content"]
check(c["status"] == "ok" and "bye" in stream
      and c["payload"] == [{"source": "ask_exit", "keepkernel": False}], "!quit: %r" % c)
for _ in range(150):
    if not km2.is_alive():
        break
    time.sleep(0.1)
check(not km2.is_alive(), "the kernel ends after !quit")
errors.close()
with open(errors_path) as f:
    banners = f.read().count("Run with XEUS")
check(banners <= 1, "xeus's banner at most once: %d" % banners)
kc2.stop_channels()

# A kernel whose parent dies ends within a few seconds, in the middle of an endless loop.
starter = subprocess.Popen([sys.executable, "-c", """
import sys, time
from jupyter_client import KernelManager
km = KernelManager(kernel_name="tavro")
km.start_kernel()
kc = km.client()
kc.start_channels()
kc.wait_for_ready(timeout=30)
kc.execute("while true do end;")
print(km.provisioner.process.pid, flush=True)
time.sleep(60)
"""], stdout=subprocess.PIPE, text=True)
orphan = int(starter.stdout.readline())
starter.kill()
starter.wait()
for _ in range(150):
    try:
        os.kill(orphan, 0)
    except ProcessLookupError:
        break
    time.sleep(0.1)
else:
    os.kill(orphan, signal.SIGKILL)
    check(False, "a kernel whose parent died ends")

if failures:
    sys.exit(1)
print("kernel session: all checks passed")
