s/Var\([0-9]+\)/Var(N)/g
