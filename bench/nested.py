# SPDX-License-Identifier: GPL-3.0-or-later
# Nested loops: the same as nested.tvr.
c = 0
for i in range(1, 301):
    for j in range(1, 301):
        if (i + j) % 3 == 0:
            c = c + 1
print(c)
