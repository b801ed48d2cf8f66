-- SPDX-License-Identifier: GPL-3.0-or-later
-- m[k] = m[k] + 1: the same as mapupdate.tvr.
local n = 200000
local m = {}
for k = 0, 999 do m[k] = 0 end
for i = 1, n do local k = i * 7 % 1000; m[k] = m[k] + 1 end
local c = 0
for _ in pairs(m) do c = c + 1 end
print(c, m[0], m[999])
