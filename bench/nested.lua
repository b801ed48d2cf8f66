-- SPDX-License-Identifier: GPL-3.0-or-later
-- Nested loops: the same as nested.tvr.
local c = 0
for i = 1, 300 do
  for j = 1, 300 do
    if (i + j) % 3 == 0 then c = c + 1 end
  end
end
print(c)
