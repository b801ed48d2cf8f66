-- SPDX-License-Identifier: GPL-3.0-or-later
-- Strings grown one piece at a time by concatenation: the same as strcat.tvr.
local d = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}
local s
for k = 1, 3 do
  s = ""
  for i = 1, 10000 do s = s .. "ab" .. d[i % 10 + 1] end
end
print(#s)
