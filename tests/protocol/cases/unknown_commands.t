Unknown lines are named in the error with their dots doubled and the end mark right after;
names match only exactly (case, blanks, carriage return), and the loop goes on after each.
--- input
Quit
QUIT
 quit
quit 
qui
quitt
quit
a.b
...
versioN
versiot
abcs
getsysteminfo
newXMLSystem4
setOption
modelcheck
concreteGetSuccessors
%s%n%x
	
version
--- output
ok
.
error
Quit: Unknown command.
error
QUIT: Unknown command.
error
 quit: Unknown command.
error
quit : Unknown command.
error
qui: Unknown command.
error
quitt: Unknown command.
error
quit: Unknown command.
error
a..b: Unknown command.
error
......: Unknown command.
error
versioN: Unknown command.
error
versiot: Unknown command.
error
abcs: Unknown command.
error
getsysteminfo: Unknown command.
error
newXMLSystem4: Unknown command.
error
setOption: Unknown command.
error
modelcheck: Unknown command.
error
concreteGetSuccessors: Unknown command.
error
%s%n%x: Unknown command.
error
	: Unknown command.
ok
(Development) KORVEN version 0..1..0, December 2026 -- server...
--- status
0
