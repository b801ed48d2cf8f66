-- SPDX-License-Identifier: GPL-3.0-or-later
-- Nested for loops, 1000 x 1000: the same as nestedmod.tvr.
local c = 0
for i = 1, 1000 do
  for j = 1, 1000 do c = c + (i * j) % 7 end
end
print(c)
