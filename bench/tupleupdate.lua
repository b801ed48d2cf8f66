-- t[k] = t[k] + 1: the same as tupleupdate.tvr.
local n = 200000
local t = {}
for k = 1, 1000 do t[k] = 0 end
for i = 1, n do local k = i * 7 % 1000 + 1; t[k] = t[k] + 1 end
print(#t, t[1], t[1000])
