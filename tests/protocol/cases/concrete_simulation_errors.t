A concrete state or transition that does not fit the current system ends
"concreteGetSuccessor" with an error reply once the rest of its input is
read up to the end mark, so that none of it reaches the command loop:
process index 1 of one process, edge
index 1 of one edge, a count of processes or of values that differs, more
edges than processes, n = 4 outside [0,3], a value that is not finite, a
negative clock, a reference clock other than 0, x = 6 beyond A's invariant,
x = 1 below the guard, a location out of range, x a rounding error beyond
the invariant (which the invariant test forgives, but no delay can be
measured from it), clock values that the end mark cuts short (the mark
still ends the command: the next one is answered). A delay that is a word
("soon") on a line of its own is no part of a state: the state ends there,
and that line and the ones after it are read as commands.
--- input
newXMLSystem2
<nta>
<declaration>clock x; int[0,3] n;</declaration>
<template>
<name>P</name>
<location id="a"><name>A</name><label kind="invariant">x &lt;= 5</label></location>
<location id="b"><name>B</name></location>
<init ref="a"/>
<transition><source ref="a"/><target ref="b"/><label kind="guard">x &gt;= 2</label><label kind="assignment">n = n + 1</label></transition>
</template>
<system>system P;</system>
</nta>
.
concreteGetSuccessor
0
1 0
3 0 0 3
1 1 0
.
concreteGetSuccessor
0
1 0
3 0 0 3
1 0 1
.
concreteGetSuccessor
0
2 0
3 0 0 3
1 0 0
.
concreteGetSuccessor
0
1 0
4 0 0 3
1 0 0
.
concreteGetSuccessor
0
1 0
3 0 0 3
2 0 0 0 0
.
concreteGetSuccessor
0
1 0
3 4 0 3
1 0 0
.
concreteGetSuccessor
0
1 0
3 1e999 0 3
1 0 0
.
concreteGetSuccessor
0
1 0
3 0 0 -1
1 0 0
.
concreteGetSuccessor
0
1 0
3 0 1 3
1 0 0
.
concreteGetSuccessor
0
1 0
3 0 0 6
1 0 0
.
concreteGetSuccessor
0
1 0
3 0 0 1
1 0 0
.
concreteGetSuccessor
0
1 2
3 0 0 3
1 0 0
.
concreteGetSuccessor
0
1 0
3 0 0 5.000000000000001
0
.
concreteGetSuccessor
soon
1 0
3 0 0 3
1 0 0
.
concreteGetSuccessor
0
1 0
3 0 0
.
version
--- output
ok
.
ok
.
1
n 
.
t(0) x 
.
P
P
.
.
error
Invalid process number.
error
Invalid location number...
error
$State_inconsistent_with_current_system.
error
$State_inconsistent_with_current_system.
error
$State_inconsistent_with_current_system.
error
$State_inconsistent_with_current_system.
error
$State_inconsistent_with_current_system.
error
$State_inconsistent_with_current_system.
error
$State_inconsistent_with_current_system.
error
$State_violates_invariant.
error
$State_does_not_satisfy_guards_of_transition.
error
$State_inconsistent_with_current_system.
error
$State_violates_invariant.
error
Bad real value.
error
soon: Unknown command.
error
1 0: Unknown command.
error
3 0 0 3: Unknown command.
error
1 0 0: Unknown command.
error
..: Unknown command.
error
Bad real value.
ok
(Development) KORVEN version 0..1..0, December 2026 -- server...
--- status
0
