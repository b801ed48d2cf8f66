#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Drives tavro in a pseudo-terminal as a person would: a statement, and a number split by a
backslash, continued at ">>", a pasted block, a read answered at "?" and "??", a readf
answered at "?", Ctrl-C at ">>", at "?", at ">" and in a long loop, Tab completion of a
built-in, a name and a directive, Ctrl-D, the exit status after an error, the history
recalled in later sessions, and the notice of a start-up file passed over (HOME and the XDG
directories point into a scratch directory).

Usage: pty_session.py TAVRO
"""
import fcntl
import os
import re
import select
import struct
import subprocess
import sys
import tempfile
import termios
import time

WAIT = 30  # seconds any expected text may take before the test gives up
ESCAPES = re.compile(r"\x1b\[[0-9;?]*[ -/]*[@-~]|\x1b[()][0-9A-Za-z]|\x1b[=>]|[\r\x07]")
UP = "\x1b[A"
PASTE_START, PASTE_END = "\x1b[200~", "\x1b[201~"


class Session:
    def __init__(self, tavro, env):
        master, slave = os.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 24, 80, 0, 0))

        def take_terminal():  # the pty becomes the controlling terminal: ^C is SIGINT
            fcntl.ioctl(0, termios.TIOCSCTTY, 0)

        self.proc = subprocess.Popen([tavro], stdin=slave, stdout=slave, stderr=slave,
                                     env=env, start_new_session=True,
                                     preexec_fn=take_terminal)
        os.close(slave)
        self.master = master
        self.text = ""  # everything shown, without escape sequences and carriage returns
        self.mark = 0   # where the next expected text is looked for

    def fail(self, why):
        self.proc.kill()
        sys.exit("FAIL: %s\n--- the terminal showed:\n%s" % (why, self.text))

    def read_some(self, deadline):
        left = deadline - time.monotonic()
        if left <= 0:
            return False
        ready, _, _ = select.select([self.master], [], [], left)
        if not ready:
            return False
        try:
            data = os.read(self.master, 4096)
        except OSError:  # the other end is closed
            return False
        if not data:
            return False
        self.text += ESCAPES.sub("", data.decode("latin-1"))
        return True

    def expect(self, pattern, what):
        deadline = time.monotonic() + WAIT
        while True:
            m = re.compile(pattern).search(self.text, self.mark)
            if m:
                self.mark = m.end()
                return
            if not self.read_some(deadline):
                self.fail("no %s (/%s/)" % (what, pattern))

    def send(self, keys):
        os.write(self.master, keys.encode())

    # type: a line, then what the terminal shows next.
    def type(self, line, pattern, what):
        self.send(line + "\r")
        self.expect(pattern, what)

    def ends(self, status=0):
        try:
            got = self.proc.wait(WAIT)
        except subprocess.TimeoutExpired:
            self.fail("tavro did not end")
        while self.read_some(time.monotonic() + 0.2):
            pass
        os.close(self.master)
        if got != status:
            self.fail("exit status %d, expected %d" % (got, status))


PROMPT = r"\n> $"
MORE = r"\n>> $"
ASK = r"\n\? $"
ASK_MORE = r"\n\?\? $"


def first_session(s):
    s.expect(r"^TAVRO \d+\.\d+\.\d+\. Leave with !quit or Ctrl-D; help: !help, .*\n> $", "greeting")
    # A statement continued on the next line.
    s.type("x := 1 +", MORE, ">> after an unfinished statement")
    s.type("2;", PROMPT, "> after the statement ends")
    s.type("x;", r"\n3;\n> $", "the value of x")
    # A number split by a backslash goes on at ">>".
    s.type("123\\", MORE, ">> after a number continued with a backslash")
    s.type("456;", r"\n123456;\n> $", "the joined number")
    # A pasted block runs every statement in it, in order; then one that the terminal
    # delivers line by line, a copied prompt on its last line.
    s.send(PASTE_START + "a := 10;\rb := a + 20;\rprint(a + b);" + PASTE_END + "\r")
    s.expect(r"\n40;\n> $", "the result of the pasted block")
    s.send("c := 1;\rd := c + 1;\r> print(c + d);\r")
    s.expect(r"\n3;\n> $", "the result of the lines typed ahead")
    # A read answered at "?", continued at "??".
    s.type("read y, z;", ASK, "? of a read")
    s.type("6 * 7;", ASK, "? of the second item")
    s.type("1 +", ASK_MORE, "?? within the item")
    s.type("2;", PROMPT, "> after the read")
    s.type("[y, z];", r"\n\[42, 3\];\n> $", "what was read")
    # readf asks at "?" too, for every line of its items.
    s.type("readf p, q;", ASK, "? of a readf")
    s.type("5", ASK, "? of readf's second item")
    s.type("six", PROMPT, "> after the readf")
    s.type("[p, q];", r'\n\[5, "six"\];\n> $', "what readf read")
    # Ctrl-C at ">>" drops the unfinished statement: the next line is a statement of its own.
    s.type("w := 1 +", MORE, ">>")
    s.send("\x03")
    s.expect(r"\^C\n> $", "a fresh prompt after Ctrl-C at >>")
    s.type("5;", r"\n5;\n> $", "the statement after the dropped one")
    # Ctrl-C at "?" abandons the read and its statement.
    s.type('if true then read v; print("not reached"); end;', ASK, "? of a read")
    s.send("\x03")
    s.expect(r"\^C\nINTERRUPT\n> $", "INTERRUPT after Ctrl-C at ?")
    s.type("8;", r"\n8;\n> $", "the statement after the abandoned read")
    # Ctrl-C at ">" drops what was typed.
    s.send("garbage")
    s.expect("garbage$", "the echo")
    s.send("\x03")
    s.expect(r"\^C\n> $", "a fresh prompt after Ctrl-C at >")
    s.type("9;", r"\n9;\n> $", "the statement after Ctrl-C at >")
    # Ctrl-C in a long loop. The loop says it runs from inside: an interrupt between two
    # statements of a line belongs to neither.
    s.type("n := 0;", PROMPT, "the prompt")
    s.type('while true do n := n + 1; if n = 100 then print("looping"); end; end; 0;',
           r'\n"looping";\n$', "the loop's start")
    s.send("\x03")
    s.expect(r"\nINTERRUPT\n> $", "INTERRUPT after Ctrl-C in the loop")
    s.type("n >= 100;", r"\ntrue;\n> $", "the count of the loop")
    # Tab completes a built-in, a bound name and a directive.
    s.send("cei\t")
    s.expect(r"ceil $", "the completed built-in")
    s.type("(2.5);", r"\n3;\n> $", "the call of the completed built-in")
    s.type("a_long_name := 7;", PROMPT, "the prompt")
    s.send("a_lo\t")
    s.expect(r"a_long_name $", "the completed name")
    s.type(";", r"\n7;\n> $", "the completed name's value")
    s.send("!vers\t")
    s.expect(r"!version $", "the completed directive")
    s.type("", PROMPT, "the prompt after the directive")
    if "Unknown compiler directive" in s.text:
        s.fail("the completed directive was not known")
    s.type('print("remembered");', r'\n"remembered";\n> $', "the last line")
    # Ctrl-D ends the session.
    s.send("\x04")
    s.ends(0)


def main():
    tavro = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory() as work:
        home = os.path.join(work, "home")
        os.mkdir(home)
        os.chdir(work)
        env = {k: v for k, v in os.environ.items() if not k.startswith("XDG_")}
        env.update(HOME=home, TERM="xterm", INPUTRC="/dev/null", LC_ALL="C",
                   XDG_STATE_HOME=os.path.join(work, "state"),
                   XDG_CONFIG_HOME=os.path.join(work, "config"))
        env.pop("TAVRO_GC_STRESS", None)

        first_session(Session(tavro, env))
        history = os.path.join(work, "state", "tavro", "history")
        with open(history) as f:
            lines = f.read().splitlines()
        for line in ("x := 1 +", "a := 10;", 'print("remembered");'):
            if line not in lines:
                sys.exit("FAIL: %r is not in the history file %s" % (line, history))

        # A second session recalls the last line of the first.
        s = Session(tavro, env)
        s.expect(PROMPT, "the prompt")
        s.send(UP)
        s.expect(r'print\("remembered"\);$', "the line recalled")
        s.type("", r'\n"remembered";\n> $', "the recalled line run")
        # An error at the terminal leaves the exit status as the user's !quit has it.
        s.type("[1] + 1;", r"!Error: Bad arguments in:\n.*\n\s*> $", "the error")
        s.type("!quit", r"!quit\n", "the echo")
        s.ends(0)

        # Without XDG_STATE_HOME the history is under ~/.local/state, cut to its limit.
        del env["XDG_STATE_HOME"]
        history = os.path.join(home, ".local", "state", "tavro", "history")
        os.makedirs(os.path.dirname(history))
        with open(history, "w") as f:
            f.writelines("%d;\n" % i for i in range(1500))
        s = Session(tavro, env)
        s.expect(PROMPT, "the prompt")
        s.send(UP + "\r")
        s.expect(r"\n1499;\n> $", "the last line of the long history")
        s.type("1 + 1;", r"\n2;\n> $", "a new line")
        s.send("\x04")
        s.ends(0)
        with open(history) as f:
            lines = f.read().splitlines()
        if len(lines) != 1000 or lines[-2:] != ["1499;", "1 + 1;"]:
            sys.exit("FAIL: the history holds %d lines ending %r" % (len(lines), lines[-2:]))

        # A start-up file in an untrusted current directory is passed over, and the
        # greeting says how to allow it.
        with open(os.path.join(work, ".tavrorc"), "w") as f:
            f.write("x := 5;\n")
        s = Session(tavro, env)
        trust = re.escape(os.path.join(work, "config", "tavro", "trusted"))
        s.expect(r"^TAVRO .*\nNot run: \.tavrorc \(this directory is not trusted; allow it with "
                 r"--trust-dir \. or a line in " + trust + r"\)\.\n> $", "the notice")
        s.type("x;", r"\nOM;\n> $", "x unset")
        s.send("\x04")
        s.ends(0)
    print("ok")


if __name__ == "__main__":
    main()
