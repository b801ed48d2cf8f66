# SPDX-License-Identifier: GPL-3.0-or-later
# Strings grown one piece at a time: the same as strcat.tvr.
d = ["0", "1", "2", "3", "4", "5", "6", "7", "8", "9"]
for k in range(1, 4):
    s = ""
    for i in range(1, 10001):
        s = s + "ab" + d[i % 10]
print(len(s))
