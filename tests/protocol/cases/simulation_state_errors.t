A state that does not fit the current system, or text that is not a
number, ends "getTransitions" with an error reply once the rest of the
state is read by its layout (locations, constraints each ended by a dot
line, a dot line, values), so that none of it reaches the command loop;
a line that begins with a word (the zone line "x", the location "y") is
none of the state's: the state ends before it, and it and the lines after
it are read as commands.
Location 2 of a process with two locations, a negative location, clock
index 2 of two clocks, n = 4 outside [0,3], a bound beyond the finite
bounds, a zone line "x" or ". x", a location "y". A command sent after them
is answered as usual.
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
getTransitions
2
.
.
0
.
getTransitions
-1
.
.
0
.
getTransitions
0
.
2 0 1
.
.
0
.
getTransitions
0
.
1
2 1
.
.
0
.
getTransitions
0
.
.
4
.
getTransitions
0
.
1 0 2147483647
.
.
0
.
getTransitions
0
.
x
.
.
0
.
getTransitions
0
.
. x
.
.
0
.
getTransitions
y
.
.
0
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
Bad integer value.
error
x: Unknown command.
error
..: Unknown command.
error
..: Unknown command.
error
0: Unknown command.
error
..: Unknown command.
error
Bad integer value.
error
Bad integer value.
error
y: Unknown command.
error
..: Unknown command.
error
..: Unknown command.
error
0: Unknown command.
error
..: Unknown command.
ok
(Development) KORVEN version 0..1..0, December 2026 -- server...
--- status
0
