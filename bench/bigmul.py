# Products of large integers: the same computation as bigmul.tvr.
x = 3 ** 40000
y = 7 ** 30000
z = x * y
for i in range(1, 11):
    w = z * z
    v = (w + i) * (z - i)
print(v % 1000000007)
print(w % 998244353)
