An option line is read up to 98 characters: a value in the 98th is read, one in the 99th is
dropped with the rest of its line, so the tail of a long line never becomes a line of its own.
--- input
setOptions
order 1                                                                                           junk.junk
.
setOptions
reduction                                                                                        7
modest 1
.
setOptions
reduction                                                                                         7
modest 1
.
version
--- output
ok
.
ok
.
error
Invalid reduction.
error
$syntax_error: no value for option reduction.
ok
(Development) KORVEN version 0..1..0, December 2026 -- server...
--- status
0
