-- SPDX-License-Identifier: GPL-3.0-or-later
-- Sequences of 100000 elements built by t[i] = i and by a loop: the same as tuplebuild.tvr.
local n = 100000
local t = {}
for i = 1, n do t[i] = i end
print(#t, t[n])
local u = {}
for i = 1, n do u[#u + 1] = i * 2 end
print(#u, u[n])
