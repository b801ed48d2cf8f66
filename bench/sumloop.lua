-- SPDX-License-Identifier: GPL-3.0-or-later
-- Sums with a while loop and a for loop, a count in nested loops: the same as sumloop.tvr.
local n = 300000
local s, i = 0, 1
while i <= n do s = s + i; i = i + 1 end
print(s)
s = 0
for j = 1, n do s = s + j end
print(s)
local c = 0
for i = 1, 300 do
  for j = 1, 1000 do c = c + 1 end
end
print(c)
