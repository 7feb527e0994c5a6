A failing line ends "setOptions" with its error; the option lines after it, and the dot
line, are then answered as unknown commands. The message of each fault is in the option
parser's own tests.
--- input
setOptions
order 1
reduction 7
modest 1
.
version
--- output
ok
.
error
Invalid reduction.
error
modest 1: Unknown command.
error
..: Unknown command.
ok
(Development) KORVEN version 0..1..0, December 2026 -- server...
--- status
0
