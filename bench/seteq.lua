-- SPDX-License-Identifier: GPL-3.0-or-later
-- Equality of two equal sets (tables of keys) built in different orders: as seteq.tvr.
local n = 200000
local a, b = {}, {}
for i = 1, n do a[i] = true end
for i = 1, n do b[n + 1 - i] = true end
local function eq(x, y)
  local cx, cy = 0, 0
  for k in pairs(x) do cx = cx + 1; if not y[k] then return false end end
  for _ in pairs(y) do cy = cy + 1 end
  return cx == cy
end
local c = 0
for k = 1, 20 do if eq(a, b) then c = c + 1 end end
print(n, c)
