# A primes former: the same as primes.tvr (every candidate divisor is tried, as there).
p = [n for n in range(2, 3001) if all(d * d > n or n % d != 0 for d in range(2, n))]
print(len(p), p[-1])
