Delay windows with target invariants. A bounds nothing: its state text ends
"inf 1 ". From A the edge to B (guard x >= 2, B's invariant x <= 1) has no
successor after any delay, so it is not listed, though its guards hold from
2 on. The edge to C (C's invariant x < 5) can be taken until x reaches 5,
an open end; in C at x = 2 the state's delay ends at 3, open. The symbolic
simulator reports the edge to B as a "2" record: its guard holds but its
successor is empty. A plain int given -2.7 is -2.
--- input
newXMLSystem2
<nta>
<declaration>clock x; int k;</declaration>
<template>
<name>P</name>
<location id="a"><name>A</name></location>
<location id="b"><name>B</name><label kind="invariant">x &lt;= 1</label></location>
<location id="c"><name>C</name><label kind="invariant">x &lt; 5</label></location>
<init ref="a"/>
<transition><source ref="a"/><target ref="b"/><label kind="guard">x &gt;= 2</label></transition>
<transition><source ref="a"/><target ref="c"/></transition>
</template>
<system>system P;</system>
</nta>
.
concreteGetInitial
concreteGetSuccessor
0
1 0
3 -2.7 0 0.5
0
.
concreteGetSuccessor
0
1 0
3 0 0 2
1 0 1
.
getTransitions
0
.
.
0
.
--- output
ok
.
ok
.
1
k 
.
t(0) x 
.
P
P
.
.
ok
1 0 3 0 0 0 0 0.000000 1 inf 1 
.
ok
1 0 3 -2 0 0 0 0.500000 1 inf 1 ok
0 0.000000 0 inf 1 0.000000 0 4.500000 1 0 1 0 1 
.
ok
1 2 3 0 0 0 0 2.000000 1 3.000000 1 ok

.
ok
2
0 
.
0 1 -4
.
.
0 
.
1 0 1

.
0
0 
.
0 1 0
.
.
0 
.
1 0 2

.
2 
.
0 1 0
.
1 0 11
.
.
0 
.
1
0 
.
0 1 -10
.
.
0 
.

.
--- status
0
