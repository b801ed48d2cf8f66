# SPDX-License-Identifier: GPL-3.0-or-later
# Sums with a while loop and a for loop, a count in nested loops: the same as sumloop.tvr.
n = 300000
s = 0
i = 1
while i <= n:
    s = s + i
    i = i + 1
print(s)
s = 0
for j in range(1, n + 1):
    s = s + j
print(s)
c = 0
for i in range(1, 301):
    for j in range(1, 1001):
        c = c + 1
print(c)
