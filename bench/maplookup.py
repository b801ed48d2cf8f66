# A map applied as a function in a loop: the same as maplookup.tvr.
f = {i: i * i for i in range(1, 2001)}
s = 0
for k in range(1, 101):
    for x in range(1, 2001):
        s = s + f[x]
print(s)
