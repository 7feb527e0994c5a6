Without any input the engine greets and ends with status 0.
--- input
--- output
ok
.
--- status
0
