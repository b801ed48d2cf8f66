-- SPDX-License-Identifier: GPL-3.0-or-later
-- Closures: the same as closures.tvr.
local function maker(start)
  local n = start
  return {function() n = n + 1; return n end, function() return n end}
end
local function adder(k) return function(x) return x + k end end
local function compose(f, g) return function(x) return f(g(x)) end end
local p = maker(0)
local inc, get = p[1], p[2]
local s = 0
for i = 1, 20000 do
  local h = compose(adder(i % 7), adder(1))
  s = s + h(i % 100)
  inc()
end
print(s, get())
