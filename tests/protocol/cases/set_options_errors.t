A failing line ends "setOptions" with its error once the option lines after it have been
read up to the dot line, unapplied: none of them is taken for a command. The message of
each fault is in the option parser's own tests.
--- input
setOptions
order 1
reduction 7
modest 1
.
version
setOptions
representation 7
.
version
--- output
ok
.
error
Invalid reduction.
ok
(Development) KORVEN version 0..1..0, December 2026 -- server...
error
Invalid representation.
ok
(Development) KORVEN version 0..1..0, December 2026 -- server...
--- status
0
