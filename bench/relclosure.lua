-- SPDX-License-Identifier: GPL-3.0-or-later
-- The transitive closure of a relation of pairs: the same as relclosure.tvr.
local n = 3000
local r, size = {}, 0   -- r[x][y] = true
local function add(t, x, y)
  local row = t[x]
  if not row then row = {}; t[x] = row end
  if not row[y] then row[y] = true; return 1 end
  return 0
end
for i = 1, n do if i % 30 ~= 0 then size = size + add(r, i, i + 1) end end
local grow, rounds = true, 0
while grow do
  local s, ssize = {}, 0
  for x, row in pairs(r) do for y in pairs(row) do ssize = ssize + add(s, x, y) end end
  for x, row in pairs(r) do
    for y in pairs(row) do
      local img = r[y]
      if img then for z in pairs(img) do ssize = ssize + add(s, x, z) end end
    end
  end
  grow = ssize > size; r, size = s, ssize; rounds = rounds + 1
end
print(size, rounds)
