# SPDX-License-Identifier: GPL-3.0-or-later
# Closures: the same as closures.tvr.
def maker(start):
    n = [start]
    def inc():
        n[0] += 1
        return n[0]
    def get():
        return n[0]
    return [inc, get]
def adder(k):
    return lambda x: x + k
def compose(f, g):
    return lambda x: f(g(x))
p = maker(0)
inc = p[0]
get = p[1]
s = 0
for i in range(1, 20001):
    h = compose(adder(i % 7), adder(1))
    s = s + h(i % 100)
    inc()
print(s, get())
