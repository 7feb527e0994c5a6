The greeting comes first; "quit" ends with status 0.
--- input
quit
--- output
ok
.
--- status
0
