# Sums of 1 .. N with a while loop and with a for loop: the same as sumloop.tvr.
n = 300000
s = 0
i = 1
while i <= n:
    s = s + i
    i = i + 1
print(s)
s = 0
for j in range(1, n + 1):
    s = s + j
print(s)
