-- SPDX-License-Identifier: GPL-3.0-or-later
-- The primes by set difference (a new table each time): the same as sieve.tvr.
local n = 300000
local s, size = {}, 0
for i = 2, n do s[i] = true; size = size + 1 end
local p = 2
while p * p <= n do
  if s[p] then
    local cross = {}
    for k = p * p, n, p do cross[k] = true end
    local t, tsize = {}, 0
    for k in pairs(s) do if not cross[k] then t[k] = true; tsize = tsize + 1 end end
    s, size = t, tsize
  end
  p = p + 1
end
print(size)
