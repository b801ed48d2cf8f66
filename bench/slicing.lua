-- SPDX-License-Identifier: GPL-3.0-or-later
-- Slices of a long string: the same as slicing.tvr.
local n = 200000
local s = string.rep("abcdefghij", 10000)
local c = 0
for i = 1, n do local k = i * 7 % 99000 + 1; local t = s:sub(k, k + 199); c = c + #t end
print(c)
