-- SPDX-License-Identifier: GPL-3.0-or-later
-- A set (table of keys) built one element at a time: the same as setbuild.tvr.
local n = 200000
local s, size = {}, 0
for i = 1, n do local x = i * 7 % 1000003; if not s[x] then s[x] = true; size = size + 1 end end
print(size)
