Commands that need a model answer "No system received"; those that take
input read all of it first (a state, a state and a transition, a property),
so that none of it reaches the loop as commands.
--- input
getInitialState
getTransitions
0 
.
1 0 10
.
.
0 
.
concreteGetInitial
concreteGetSuccessor
0 1 0 3 0 0 3 1 0 0
.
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
ok
(Development) KORVEN version 0..1..0, December 2026 -- server...
