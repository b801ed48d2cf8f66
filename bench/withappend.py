# SPDX-License-Identifier: GPL-3.0-or-later
# A list of 100000 elements grown by append: the same as withappend.tvr.
t = []
for i in range(1, 100001):
    t.append(i)
print(len(t), t[99999])
