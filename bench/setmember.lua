-- SPDX-License-Identifier: GPL-3.0-or-later
-- A set (table of keys) of integers and membership tests: the same as setmember.tvr.
local n = 300000
local s, size = {}, 0
for i = 1, n do s[i * 3] = true; size = size + 1 end
local c = 0
for k = 1, n do if s[k] then c = c + 1 end end
print(size, c)
