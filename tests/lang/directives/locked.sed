# The locked listing starts with the predefined functions, which vary with the build: of
# a line of names only those beginning with "my_" are kept, one to a line, and lines left
# empty go (where the listing breaks its lines depends on how many names come first).
/^$/d
/^[A-Za-z][A-Za-z0-9_]*(	[A-Za-z][A-Za-z0-9_]*)*	?$/ {
  s/^/	/
  s/	my_/	@my_/g
  s/	[^@	][^	]*//g
  s/	$//
  /^$/d
  s/^	@//
  s/	@/\n/g
}
