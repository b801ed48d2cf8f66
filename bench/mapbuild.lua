-- SPDX-License-Identifier: GPL-3.0-or-later
-- A map built by m[i] = v: the same as mapbuild.tvr.
local n = 200000
local m, size = {}, 0
for i = 1, n do if m[i] == nil then size = size + 1 end; m[i] = i * i end
print(size, m[n])
