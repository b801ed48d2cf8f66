" Vim syntax file
" Language: TAVRO
" Filenames: *.tvr
if exists("b:current_syntax")
  finish
endif

" Letters, digits, "_", "'" and "^" go on an identifier; reserved words are case-sensitive.
syn case match
syn iskeyword @,48-57,_,',^

" BEGIN WORDS
syn keyword tavroKeyword choose do else elseif end exists for forall from fromb frome
syn keyword tavroKeyword func if local newat of opt print printf proc program read readf
syn keyword tavroKeyword return take then to value where while write writeln
syn keyword tavroOperatorWord and div iff impl in inter less mod not notin or subset
syn keyword tavroOperatorWord union with
syn keyword tavroConstant OM false om true
syn keyword tavroBuiltin abs acos acosh acot acsc add_object arb as_string asec asin
syn keyword tavroBuiltin asinh atan atanh ceil char char_mult clear_screen close cos
syn keyword tavroBuiltin cosh cot csc del_object delay den domain draw eof erasable even
syn keyword tavroBuiltin exp fix float floor get_coord graphics hi image is_atom
syn keyword tavroBuiltin is_boolean is_defined is_file is_floating is_func is_integer
syn keyword tavroBuiltin is_map is_number is_om is_rational is_set is_string is_tuple ln
syn keyword tavroBuiltin lo load_graph log max max_line min move new_object npow num odd
syn keyword tavroBuiltin opena openr openw ord origin point pow precision random
syn keyword tavroBuiltin randomize rectangle resolution save_graph scale sec sgn sin
syn keyword tavroBuiltin sinh sqrt tan tanh textout thickline title_window where_am_I
syn keyword tavroBuiltin XtoYratio
" END WORDS

" An identifier is one word, so that its "'" starts no string.
syn match tavroIdentifier "\<\a[[:alnum:]_'^]*"
" Of two items that start at one place the later wins: a real over "." and over its digits.
syn match tavroOperator ":=\|\*\*\|->\|/=\|<=\|>=\|\.\.\|[-+*/%<>=~:|#?@.]"
syn match tavroInteger "\<\d\%(\d\|\\\s*\)*"
syn match tavroFloat "\<\d\%(\d\|\\\s*\)*\.\.\@!\%(\d\%(\d\|\\\s*\)*\)\=\%([eEfF][+-]\=\%(\d\%(\d\|\\\s*\)*\)\=\)\="
syn match tavroFloat "\.\d\%(\d\|\\\s*\)*\%([eEfF][+-]\=\%(\d\%(\d\|\\\s*\)*\)\=\)\="
" A string ends at its quote or at the end of the line; a backslash escapes the next
" character, a newline too.
syn match tavroEscape contained "\\\%(\o\{1,3}\|.\|$\)"
syn region tavroString start=+"+ skip=+\\\\\|\\$\|\\"+ end=+"\|$+ contains=tavroEscape
syn region tavroString start=+'+ skip=+\\\\\|\\$\|\\'+ end=+'\|$+ contains=tavroEscape
syn match tavroComment "\$.*$" contains=@Spell
syn match tavroDirective "!.*$"
syn match tavroHashbang "\%^#!.*$"

hi def link tavroKeyword Keyword
hi def link tavroOperatorWord Operator
hi def link tavroConstant Constant
hi def link tavroBuiltin Function
hi def link tavroInteger Number
hi def link tavroFloat Float
hi def link tavroOperator Operator
hi def link tavroEscape SpecialChar
hi def link tavroString String
hi def link tavroComment Comment
hi def link tavroDirective PreProc
hi def link tavroHashbang Comment

let b:current_syntax = "tavro"
