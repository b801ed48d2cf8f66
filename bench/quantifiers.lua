-- SPDX-License-Identifier: GPL-3.0-or-later
-- Nested quantifiers over a 300-element set: the same as quantifiers.tvr.
local s = {}
for i = 1, 300 do s[i] = true end
local function exists(p)
  for y in pairs(s) do if p(y) then return true end end
  return false
end
local c = 0
for k = 1, 10 do
  local n = 0
  for x in pairs(s) do
    if exists(function(y) return (x * y + k) % 301 == 0 end) then n = n + 1 end
  end
  c = c + n
end
print(c)
local all = true
for x in pairs(s) do
  if not exists(function(y) return x + y > 300 end) then all = false; break end
end
print(all)
