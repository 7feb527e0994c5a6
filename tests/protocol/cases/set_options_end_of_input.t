The end of input before the dot line reads as an empty line: a syntax error, then status 0.
--- input
setOptions
order 1
--- output
ok
.
error
$syntax_error: an option line is a name, a blank and a value.
--- status
0
