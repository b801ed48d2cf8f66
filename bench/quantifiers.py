# SPDX-License-Identifier: GPL-3.0-or-later
# Nested quantifiers over a 300-element set: the same as quantifiers.tvr.
s = set(range(1, 301))
c = 0
for k in range(1, 11):
    c = c + len({x for x in s if any((x * y + k) % 301 == 0 for y in s)})
print(c)
print(all(any(x + y > 300 for y in s) for x in s))
