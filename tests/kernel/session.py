#!/usr/bin/env python3
"""The Jupyter kernel driven through jupyter_client as a notebook would: output, errors,
variables kept between cells, read through stdin, an interrupt, is_complete, completion,
and a picture compared with the one tavro --png draws. Usage: session.py KERNEL TAVRO"""
import atexit, base64, os, subprocess, sys, tempfile, threading, time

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


def run(code, stdin=None, interrupt_after=None):
    """Runs a cell; returns (reply content, stream text, results, errors, displays)."""
    msg_id = kc.execute(code, allow_stdin=stdin is not None)
    if interrupt_after is not None:
        threading.Timer(interrupt_after, km.interrupt_kernel).start()
    if stdin is not None:
        for answer in stdin:
            req = kc.get_stdin_msg(timeout=30)
            check(req["content"]["prompt"] == "?", "the read's prompt is ?: %r" % req["content"])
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


info = kc.kernel_info(reply=True)["content"]
check(info["language_info"]["file_extension"] == ".tvr", "kernel_info: %r" % info)

reply, out, res, err, _ = run('print("hello"); x := 6 * 7;\nx;')
check(reply["status"] == "ok" and "hello" in out, "output text: %r %r" % (reply, out))
check(res == ["42;"], "trailing expression as result: %r" % res)

reply, out, res, err, _ = run('y := x + "a";')
check(reply["status"] == "error" and err and "!" in err[0]["evalue"],
      "error reply: %r %r" % (reply, err))
reply, out, res, err, _ = run("x + 1;")
check(reply["status"] == "ok" and res == ["43;"], "next cell after an error: %r %r" % (reply, res))

# read takes the next input unit: the cell has none left, so the front end is asked.
reply, out, res, err, _ = run("read z;", stdin=["21;"])
reply, out, res, err, _ = run("z * 2;")
check(reply["status"] == "ok" and res == ["42;"], "read answered through stdin: %r %r" % (reply, res))
reply, out, res, err, _ = run("readf t: 5;", stdin=["abcde"])
reply, out, res, err, _ = run("t;")
check(res == ['"abcde";'], "readf answered through stdin: %r %r" % (reply, res))
reply, out, res, err, _ = run("read z;")
check(reply["status"] == "error", "read without stdin ends, with an error: %r" % reply)

reply, out, res, err, _ = run("i := 0; while true do i := i + 1; w := [i]; end;",
                              interrupt_after=1.0)
check(reply["status"] == "error" and err and "INTERRUPT" in err[0]["evalue"],
      "interrupt of a long loop: %r %r" % (reply, err))
reply, out, res, err, _ = run("x;")
check(res == ["42;"], "variables kept after the interrupt: %r" % res)

for code, status in [("x := [1,", "incomplete"), ("x := [1, 2];", "complete"),
                     ("if x > 1 then\n  y := 2;", "incomplete"),
                     ("if x > 1 then y := 2; end;", "complete"),
                     ("f := func(a); return a; end func;", "complete"),
                     ('s := "a;', "incomplete"), ("!ids", "complete")]:
    c = shell_reply(kc.is_complete(code))
    check(c["status"] == status, "is_complete on %r: %r" % (code, c))

c = shell_reply(kc.complete("get_co", 6))
check("get_coord" in c["matches"] and c["cursor_start"] == 0, "completion: %r" % c)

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
kc.stop_channels()
km.shutdown_kernel(now=False)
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

if failures:
    sys.exit(1)
print("kernel session: all checks passed")
