"quit" ends the process at once: the lines after it are never answered.
--- input
quit
version
foo
--- output
ok
.
--- status
0
