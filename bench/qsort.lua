-- SPDX-License-Identifier: GPL-3.0-or-later
-- Quicksort with table builders: the same as qsort.tvr.
local n = 100000
local function qs(t)
  if #t <= 1 then return t end
  local p = t[1]
  local lo, hi = {}, {}
  for i = 2, #t do
    local x = t[i]
    if x < p then lo[#lo + 1] = x else hi[#hi + 1] = x end
  end
  local r = qs(lo)
  r[#r + 1] = p
  for _, v in ipairs(qs(hi)) do r[#r + 1] = v end
  return r
end
local x, t = 1, {}
for i = 1, n do x = (x * 75 + 74) % 65537; t[i] = x end
local s = qs(t)
print(#s, s[1], s[n // 2], s[n])
