-- SPDX-License-Identifier: GPL-3.0-or-later
-- A set of 200000 integers as a table, searched for members and non-members: the same as
-- setsearch.tvr.
local s, size = {}, 0
for i = 1, 200000 do
  if not s[i * 3] then s[i * 3] = true; size = size + 1 end
end
print(size)
local c = 0
for k = 1, 200000 do if s[k] then c = c + 1 end end
print(c)
