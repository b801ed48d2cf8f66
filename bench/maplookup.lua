-- SPDX-License-Identifier: GPL-3.0-or-later
-- A table of 2000 pairs applied in a loop: the same as maplookup.tvr.
local f = {}
for i = 1, 2000 do f[i] = i * i end
local s = 0
for k = 1, 100 do
  for x = 1, 2000 do s = s + f[x] end
end
print(s)
