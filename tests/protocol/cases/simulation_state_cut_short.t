A state text sent with "getTransitions" or "concreteGetSuccessor" that a
command line cuts short ends there with the error, and that command and
the ones after it are answered: the values left out (the commands of a
client that forgot them), the zone's dot line left out, the values' end
mark left out, the rest of a refused state skipped up to the command, a
concrete state cut short. A word inside a line of numbers is no command:
the rest of that state is skipped by its layout, as before.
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
0
.
1 0 10
.
.
version
getInitialState
version
getTransitions
0
.
1 0 10
.
version
getTransitions
0
.
.
0
version
getTransitions
2
version
concreteGetSuccessor
0
1 0
version
concreteGetSuccessor
0 1 x
.
version
quit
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
Bad integer value.
ok
(Development) KORVEN version 0..1..0, December 2026 -- server...
ok
0 
.
0 1 0
.
1 0 10
.
.
0 
.
ok
(Development) KORVEN version 0..1..0, December 2026 -- server...
error
Bad integer value.
ok
(Development) KORVEN version 0..1..0, December 2026 -- server...
error
Bad integer value.
ok
(Development) KORVEN version 0..1..0, December 2026 -- server...
error
$State_inconsistent_with_current_system.
ok
(Development) KORVEN version 0..1..0, December 2026 -- server...
error
Bad integer value.
ok
(Development) KORVEN version 0..1..0, December 2026 -- server...
error
Bad integer value.
ok
(Development) KORVEN version 0..1..0, December 2026 -- server...
--- status
0
