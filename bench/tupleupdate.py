# t[k] = t[k] + 1: the same as tupleupdate.tvr.
n = 200000
t = [0 for k in range(1000)]
for i in range(1, n + 1):
    k = i * 7 % 1000
    t[k] = t[k] + 1
print(len(t), t[0], t[999])
