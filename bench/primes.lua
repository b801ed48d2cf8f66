-- SPDX-License-Identifier: GPL-3.0-or-later
-- Primes below 6000 by a loop with an all-divisors test: the same as primes.tvr.
local ps = {}
for p = 2, 6000 do
  local all = true
  for d = 2, p - 1 do
    if p % d == 0 then all = false; break end
  end
  if all then ps[#ps + 1] = p end
end
print(#ps, ps[#ps])
