" TAVRO programs
autocmd BufRead,BufNewFile *.tvr setfiletype tavro
