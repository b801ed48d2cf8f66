# SPDX-License-Identifier: GPL-3.0-or-later
# A while loop of 3,000,000 additions: the same as whileloop.tvr.
n = 3000000
s = 0
i = 1
while i <= n:
    s = s + 7
    i = i + 1
print(s)
