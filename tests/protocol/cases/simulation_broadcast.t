A broadcast whose receiver has a clock guard: R joins S's send exactly where
x >= 2. The symbolic simulator lists the send alone below 2 and the send
with R from 2 on, each with the part of the zone it is taken from. At x = 3
the concrete simulator lists the send with R, enabled at once and for ever.
--- input
newXMLSystem2
<nta>
<declaration>clock x; broadcast chan c;</declaration>
<template>
<name>S</name>
<location id="a"><name>A</name></location>
<init ref="a"/>
<transition><source ref="a"/><target ref="a"/><label kind="synchronisation">c!</label></transition>
</template>
<template>
<name>R</name>
<location id="a"><name>A</name></location>
<location id="b"><name>B</name></location>
<init ref="a"/>
<transition><source ref="a"/><target ref="b"/><label kind="guard">x &gt;= 2</label><label kind="synchronisation">c?</label></transition>
</template>
<system>system S, R;</system>
</nta>
.
getTransitions
0 0
.
.

.
concreteGetSuccessor
0
2 0 0
2 0 3
0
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
S
S
.
R
R
.
.
ok
0
0 0 
.
0 1 0
.
1 0 5
.
.

.
1 0 1

.
0 0 
.
0 1 0
.
.

.
0
0 0 
.
0 1 -4
.
.

.
2 0 1
1 1

.
0 1 
.
0 1 -4
.
.

.

.
ok
2 0 0 2 0 0 3.000000 1 inf 1 ok
0 0.000000 0 inf 1 0.000000 0 inf 1 0 2 0 0 1 0 
.
--- status
0
