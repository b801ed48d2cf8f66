# SPDX-License-Identifier: GPL-3.0-or-later
"""Fixed programs for run_data.py: values nested thousands deep, huge tuples, strings and
integers, and the equality, hashing and printing of them. Each must end with an error
message or a result, never a crash, and reach its sentinel line."""

SENTINEL = "END-OF-PROBE"


def probe(body):
    return body.strip("\n") + '\nprint "%s";\n' % SENTINEL


def nest(var, wrap, n):
    step = wrap[1].replace("s", var)
    return "%s := %s; for i in [1..%d] do %s := %s; end;" % (var, wrap[0], n, var, step)


DEEP = {
    "set": ("{}", "{s}"),
    "tuple": ("[]", "[s]"),
    "pair": ("[]", "[s, 1]"),
    "map": ("{}", "{[s, s]}"),
    "origin": ("[]", "0@[s]"),
    "hole": ("[]", "[om, s]"),
    "right": ("[]", "[1, s]"),
    "mixed": ("{}", "[{s}]"),
}

# (name, program); names in SLOW are too slow for a collection every few allocations.
SLOW = {"long-run", "huge-sets", "memory-out", "huge-string", "huge-string-rep", "huge-power", "huge-print",
        "deep-20000"}
PROBES = []
for kind, wrap in DEEP.items():
    PROBES.append(("deep-" + kind, probe("""
%s
#s;
u := s; u = s;
%s
s = u;
s /= u;
{s} = {u};
s in {s};
s in [1, s];
w := {s, u}; #w;
x := {[s, 1]}; x(u);
print s;
!setrandom off
print s;
!verbose on
s + 1;
!setrandom on
y := [s] with s; #y;
take z from y; z = s;
""" % (nest("s", wrap, 3000), nest("u", wrap, 3000)))))

PROBES += [
    ("deep-20000", probe(nest("s", ("{}", "{s}"), 20000) + "\n#s; s = s; {s};\nprint s;")),
    ("deep-func", probe("""
f := func(x); return x; end;
for i in [1..2000] do f := {[i, f]}; end;
print f; f = f; {f};
g := func(n); if n = 0 then return []; end; return [g(n - 1)]; end;
g(5000);
""")),
    ("deep-eq-differ", probe("""
%s
%s
s = u; {s, u}; #{s, u};
""" % (nest("s", ("{1}", "{s}"), 4000), nest("u", ("{2}", "{u}"), 4000)))),
    ("huge-index", probe("""
t := []; t(10 ** 8) := 1; #t;
t := [1]; t(2 ** 31 - 1) := 2;
t := [1]; t(2 ** 31) := 2;
t := [1]; t(20000) := 5; #t; t(19999); t(20000);
u := t; u = t; #{t};
t(1..(2 ** 31 - 1));
t((2 ** 31 - 1)..);
t(20001..20000) := [7]; #t;
s := "ab"; s(2 ** 31 - 1);
s(1..2 ** 31 - 1);
s((2 ** 31 - 1)..(2 ** 31 - 2));
""")),
    ("huge-string", probe("""
!memory 60000000
s := "ab"; for i in [1..20] do s := s + s; end; #s;
s = s + ""; #{s}; "ab" in s; "abc" in s;
t := s * 2; #t;
[c : c in s(1..10)];
s(1000000..1000005);
s(3) := "xyz"; #s;
take c frome s; c; #s;
u := [s, s]; u = [s, s];
""")),
    ("huge-string-rep", probe("""
!memory 60000000
s := "abcdefgh" * 16383; #s;
t := s * 100; #t;
u := [1, 2] * 16383; #u; #(u * 16383);
"" * 16383;
""")),
    ("huge-power", probe("""
!memory 20000000
x := 2 ** 1000000; x = x; x > 0; #{x}; x mod 7;
y := x + 1; y - x;
(2 ** 100) ** (2 ** 100);
(-1) ** (2 ** 100); 1 ** (2 ** 100); 0 ** (2 ** 100);
2.0 ** 10000.0;
(2/3) ** (2 ** 100);
""")),
    ("huge-print", probe("""
!memory 20000000
x := 3 ** 20000; print x;
printf x : 10;
printf x : 30.02;
""")),
    ("huge-sets", probe("""
!memory 50000000
s := {1 .. 100000}; #s; 5000 in s; s = {1 .. 100000};
t := [1 .. 100000]; #t; t(99999);
u := {[i, i] : i in [1 .. 30000]}; u(17); #domain;
""")),
    ("stack-overflow", probe("""
f := func(n); return f(n + 1) + 1; end; f(1);
g := func(n); return [n] + g(n + 1); end; g(1);
h := func(); return {x : x in [1, 2] | h() = x}; end; h();
""")),
    ("long-run", probe("""
!gc on
f := func(n); local s; for i in [1 .. n] do s := "x" * 16000; end; return #s; end;
f(140000);
!gc off
""")),
    ("memory-out", probe("""
f := func(); t := []; for i in [1 .. 1000000] do t := t with i; end; return #t; end; f();
g := func(); s := "x"; for i in [1 .. 40] do s := s + s; end; return #s; end; g();
h := func(); x := 7; for i in [1 .. 40] do x := x * x; end; return x; end; h();
t := []; for i in [1 .. 1000000] do t := t with i; end;
!memory 3000000
#t; t := 0;
""")),
]
