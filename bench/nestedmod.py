# SPDX-License-Identifier: GPL-3.0-or-later
# Nested for loops, 1000 x 1000: the same as nestedmod.tvr.
c = 0
for i in range(1, 1001):
    for j in range(1, 1001):
        c = c + (i * j) % 7
print(c)
