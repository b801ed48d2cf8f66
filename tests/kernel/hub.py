#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""A class on JupyterHub (scripts/classroom): two users log in through the hub's REST API,
their servers start, and a notebook runs in each through the server's kernel API (the
websocket of a kernel). Each sees only its own variables; one user's runaway loop and
memory exhaustion leave the other's cells answering; the memory limit is the class's share;
idle kernels are culled.

Usage: hub.py CLASSROOM KERNEL
       hub.py CLASSROOM KERNEL --measure N   (start-up time and memory for N users)"""
import asyncio, json, os, shutil, signal, socket, subprocess, sys, tempfile, time, uuid
import urllib.error, urllib.request

try:
    import jupyterhub  # noqa: F401
    from tornado.httpclient import HTTPRequest
    from tornado.websocket import websocket_connect
except ImportError:
    print("jupyterhub or tornado not found: the hub test is skipped")
    sys.exit(77)
if not shutil.which("jupyterhub-singleuser") or not shutil.which("configurable-http-proxy"):
    print("jupyterhub-singleuser or configurable-http-proxy not found: the hub test is skipped")
    sys.exit(77)

classroom, kernel = sys.argv[1], sys.argv[2]
measure = int(sys.argv[4]) if len(sys.argv) > 4 and sys.argv[3] == "--measure" else 0
state = tempfile.mkdtemp(prefix="tavro-hub-")
failures = []
Limit = 64000000
Bob_Limit = 48000000


def check(cond, what):
    if not cond:
        failures.append(what)
        print("FAIL:", what, flush=True)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


port = free_port()
users = ["user%02d" % i for i in range(measure)] if measure else ["alice", "bob"]
hub = subprocess.Popen([classroom, "--port", str(port), "--state", state, "--users", ",".join(users),
                        "--memory-limit", str(Limit), "--user-memory-limit", "bob=%d" % Bob_Limit, "--cull-idle", "0" if measure else "10",
                        "--kernel", kernel],
                       stdout=subprocess.DEVNULL, stderr=open(os.path.join(state, "hub.log"), "w"),
                       start_new_session=True)
base = "http://127.0.0.1:%d" % port


def end_hub():
    if hub.poll() is None:
        os.killpg(hub.pid, signal.SIGTERM)
        try:
            hub.wait(timeout=20)
        except subprocess.TimeoutExpired:
            os.killpg(hub.pid, signal.SIGKILL)


def api(path, token, method="GET", body=None):
    data = json.dumps(body).encode() if body is not None else (b"" if method == "POST" else None)
    req = urllib.request.Request(base + path, data=data, method=method,
                                 headers={"Authorization": "token " + token})
    try:
        with urllib.request.urlopen(req, timeout=60) as r:
            text = r.read()
            return r.status, json.loads(text) if text else None
    except urllib.error.HTTPError as e:
        return e.code, None


def wait_for(what, cond, timeout=90):
    end = time.time() + timeout
    while time.time() < end:
        try:
            if cond():
                return True
        except (OSError, urllib.error.URLError):
            pass
        time.sleep(0.2)
    check(False, what)
    return False


class Notebook:
    """A kernel of a user's server, driven through its websocket as the notebook does."""

    def __init__(self, user, token):
        self.user, self.token, self.session = user, token, uuid.uuid4().hex

    async def start(self):
        status, k = api("/user/%s/api/kernels" % self.user, self.token, "POST", {"name": "tavro"})
        self.id = k["id"]
        url = "ws://127.0.0.1:%d/user/%s/api/kernels/%s/channels?session_id=%s" % (
            port, self.user, self.id, self.session)
        self.ws = await websocket_connect(HTTPRequest(url, headers={
            "Authorization": "token " + self.token}))

    def send(self, code):
        msg_id = uuid.uuid4().hex
        self.ws.write_message(json.dumps({
            "header": {"msg_id": msg_id, "msg_type": "execute_request", "username": self.user,
                       "session": self.session, "version": "5.3", "date": ""},
            "parent_header": {}, "metadata": {}, "channel": "shell", "buffers": [],
            "content": {"code": code, "silent": False, "store_history": True,
                        "user_expressions": {}, "allow_stdin": False, "stop_on_error": True}}))
        return msg_id

    async def reply(self, msg_id, timeout=30):
        """The reply to msg_id and the text it printed and showed."""
        text, reply, idle = "", None, False
        while reply is None or not idle:
            m = json.loads(await asyncio.wait_for(self.ws.read_message(), timeout))
            if m["parent_header"].get("msg_id") != msg_id:
                continue
            c = m["content"]
            if m["msg_type"] == "stream":
                text += c["text"]
            elif m["msg_type"] == "execute_result":
                text += c["data"]["text/plain"]
            elif m["msg_type"] == "execute_reply":
                reply = c
            idle = idle or (m["msg_type"] == "status" and c["execution_state"] == "idle")
        return reply, text

    async def run(self, code, timeout=30):
        return await self.reply(self.send(code), timeout)


async def login(user):
    """The user's server started and a token of the user's own, through the REST API."""
    status, _ = api("/hub/api/users/%s/server" % user, admin, "POST")
    check(status in (201, 202), "%s's server starts: %s" % (user, status))
    wait_for("%s's server is ready" % user,
             lambda: api("/hub/api/users/" + user, admin)[1]["servers"][""]["ready"])
    status, t = api("/hub/api/users/%s/tokens" % user, admin, "POST",
                    {"note": "hub test", "expires_in": 600})
    return t["token"]


def rss_kb(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def children(pid):
    out = subprocess.run(["ps", "-o", "pid=", "--ppid", str(pid)], capture_output=True, text=True)
    return [int(p) for p in out.stdout.split()]


async def classroom_test():
    tokens = {u: await login(u) for u in users}
    # A user's token reaches the user's own server only.
    status, _ = api("/user/bob/api/kernels", tokens["alice"])
    check(status in (403, 302, 401), "alice cannot reach bob's server: %s" % status)
    alice, bob = Notebook("alice", tokens["alice"]), Notebook("bob", tokens["bob"])
    await alice.start()
    await bob.start()
    await alice.run("x := 1; s := {1, 2};")
    await bob.run("x := 2;")
    r, text = await alice.run("[x, s];")
    check(text == "[1, {1, 2}];", "alice sees her own variables: %r %r" % (r, text))
    r, text = await bob.run("[x, s];")
    check(text == "[2];", "bob sees his own variables (s is OM): %r %r" % (r, text))

    # Alice's runaway loop: Bob's cells answer; an interrupt through the server ends it.
    runaway = alice.send("i := 0; while true do i := i + 1; end;")
    await asyncio.sleep(1)
    t0 = time.time()
    r, text = await bob.run("x + 1;", timeout=10)
    check(text == "3;" and time.time() - t0 < 5, "bob answers beside a runaway loop: %r" % text)
    status, _ = api("/user/alice/api/kernels/%s/interrupt" % alice.id, tokens["alice"], "POST")
    r, text = await alice.reply(runaway)
    check(r["status"] == "error" and r["ename"] == "Interrupt", "the loop interrupted: %r" % r)

    # The class's share bounds !memory, and exhaustion is reported within it.
    r, text = await alice.run("!memory 30000000000")
    check("cannot be reached: the data store has room for %d" % Limit in text
          and "New Limit = %d" % Limit in text, "!memory within the share: %r" % text)
    r, text = await alice.run("t := [1 .. 20000000];", timeout=120)
    check(r["status"] == "error" and r["ename"] == "Memory"
          and "Data memory limit of %d bytes exceeded" % Limit in r["evalue"],
          "exhaustion within the share: %r" % r)
    r, text = await bob.run("x;")
    check(text == "2;", "bob answers after alice's exhaustion: %r" % text)
    r, text = await bob.run("!memory 100000000")
    check("the data store has room for %d" % Bob_Limit in text, "bob's own share: %r" % text)
    r, text = await alice.run("x;")
    check(text == "1;", "alice's kernel goes on after its exhaustion: %r" % text)

    # Idle kernels are culled (the class's setting: 10 seconds here).
    alice.ws.close()
    bob.ws.close()
    wait_for("idle kernels are culled",
             lambda: api("/user/alice/api/kernels", tokens["alice"])[1] == [], timeout=60)


async def measure_test():
    t0 = time.time()
    tokens = {}
    starts = []
    for u in users:
        s = time.time()
        tokens[u] = await login(u)
        starts.append(time.time() - s)
    servers_up = time.time() - t0
    kernel_starts, notebooks = [], []
    for u in users:
        nb = Notebook(u, tokens[u])
        s = time.time()
        await nb.start()
        r, text = await nb.run("1 + 1;", timeout=60)
        kernel_starts.append(time.time() - s)
        check(text == "2;", "%s's first cell: %r" % (u, text))
        notebooks.append(nb)
    await asyncio.sleep(2)
    server_rss, kernel_rss = [], []
    for u in users:
        pid = api("/hub/api/users/" + u, admin)[1]["servers"][""]["state"]["pid"]
        server_rss.append(rss_kb(pid))
        kernel_rss += [rss_kb(k) for k in children(pid)]
    ms = lambda v: "%.0f ms" % (1000 * v)
    print("users: %d" % len(users))
    print("servers started one after another: %.1f s in all, each %s to %s (median %s)" % (
        servers_up, ms(min(starts)), ms(max(starts)), ms(sorted(starts)[len(starts) // 2])))
    print("TAVRO kernel start to first reply: %s to %s (median %s)" % (
        ms(min(kernel_starts)), ms(max(kernel_starts)),
        ms(sorted(kernel_starts)[len(kernel_starts) // 2])))
    print("resident memory per user: notebook server %.0f MB, kernel %.0f MB (medians)" % (
        sorted(server_rss)[len(server_rss) // 2] / 1024,
        sorted(kernel_rss)[len(kernel_rss) // 2] / 1024 if kernel_rss else 0))
    for nb in notebooks:
        nb.ws.close()


try:
    if not wait_for("the hub starts", lambda: os.path.exists(os.path.join(state, "api-token"))
                    and urllib.request.urlopen(base + "/hub/api", timeout=5).status == 200):
        print(open(os.path.join(state, "hub.log")).read()[-3000:])
        sys.exit(1)
    with open(os.path.join(state, "api-token")) as f:
        admin = f.read().strip()
    asyncio.run(measure_test() if measure else classroom_test())
finally:
    for u in users:
        api("/hub/api/users/%s/server" % u, admin if "admin" in globals() else "", "DELETE")
    end_hub()
    if failures:
        print(open(os.path.join(state, "hub.log")).read()[-3000:])
    shutil.rmtree(state, ignore_errors=True)

if failures:
    sys.exit(1)
print("hub: all checks passed")
