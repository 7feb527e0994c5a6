Commands that need a model answer "No system received" before reading any input;
a property sent after "modelCheck" then reaches the loop as unknown commands.
--- input
getInitialState
getTransitions
concreteGetInitial
concreteGetSuccessor
modelCheck
E<> P.done
.
version
--- output
ok
.
error
No system received.
error
No system received.
error
No system received.
error
No system received.
error
No system received.
error
E<> P..done: Unknown command.
error
..: Unknown command.
ok
(Development) KORVEN version 0..1..0, December 2026 -- server...
--- status
0
