A last command without its newline is still answered; the end of input then ends with status 0.
--- input noeol
version
--- output
ok
.
ok
(Development) KORVEN version 0..1..0, December 2026 -- server...
--- status
0
