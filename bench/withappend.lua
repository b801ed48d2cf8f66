-- SPDX-License-Identifier: GPL-3.0-or-later
-- A sequence of 100000 elements grown one at a time: the same as withappend.tvr.
local t = {}
for i = 1, 100000 do t[#t + 1] = i end
print(#t, t[100000])
