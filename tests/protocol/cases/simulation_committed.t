A process that starts in a committed location: no time passes there. The
symbolic initial state is the origin alone; the concrete one allows no
delay ("0.000000 0 "), and its edge can be taken only at once: both of its
windows from 0 to 0, closed. Once B is reached, time passes again.
--- input
newXMLSystem2
<nta>
<declaration>clock x;</declaration>
<template>
<name>P</name>
<location id="a"><name>A</name><committed/></location>
<location id="b"><name>B</name></location>
<init ref="a"/>
<transition><source ref="a"/><target ref="b"/></transition>
</template>
<system>system P;</system>
</nta>
.
getInitialState
getTransitions
0
.
0
0 0
.
1
0 0
.
.

.
concreteGetInitial
concreteGetSuccessor
0
1 0
2 0 0
0
.
concreteGetSuccessor
0
1 0
2 0 0
1 0 0
.
--- output
ok
.
ok
.
1

.
t(0) x 
.
P
P
.
.
ok
0 
.
0 1 0
.
1 0 0
.
.

.
ok
0
0 
.
0 1 0
.
1 0 0
.
.

.
1 0 1

.
1 
.
0 1 0
.
.

.

.
ok
1 0 2 0 0 0.000000 1 0.000000 0 
.
ok
1 0 2 0 0 0.000000 1 0.000000 0 ok
0 0.000000 0 0.000000 0 0.000000 0 0.000000 0 0 1 0 0 
.
ok
1 1 2 0 0 0.000000 1 inf 1 ok

.
--- status
0
