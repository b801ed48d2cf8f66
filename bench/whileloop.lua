-- SPDX-License-Identifier: GPL-3.0-or-later
-- A while loop of 3,000,000 additions: the same as whileloop.tvr.
local n = 3000000
local s, i = 0, 1
while i <= n do s = s + 7; i = i + 1 end
print(s)
