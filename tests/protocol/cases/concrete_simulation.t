The concrete simulator on one process with an invariant x <= 5 on A and the
edge A -> B with guard x >= 2 and n = n + 1. A state text holds the number
of processes and their locations, the number of values, each value with 0,
the reference clock as 0 0, each clock with its rate flag, and the longest
delay with its strictness. After the edge at x = 3, B bounds no delay and
enables nothing. From A at x = 3 without a transition (a count of 0) the
edge is listed: controllable (0), its guard window from 0 to 2 (both
closed), the window in which its successor exists, then 0, its edge count
and the process and edge index of each edge. Values are read as reals
truncated toward zero.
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
concreteGetInitial
concreteGetSuccessor
0
1 0
3 0 0 3
1 0 0
.
concreteGetSuccessor
1.5
1
0
3
2.7
0
3
0
.
concreteGetSuccessor
0 1 0 3 0 0 5 0 .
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
ok
1 0 3 0 0 0 0 0.000000 1 5.000000 0 
.
ok
1 1 3 1 0 0 0 3.000000 1 inf 1 ok

.
ok
1 0 3 2 0 0 0 3.000000 1 2.000000 0 ok
0 0.000000 0 2.000000 0 0.000000 0 2.000000 0 0 1 0 0 
.
ok
1 0 3 0 0 0 0 5.000000 1 0.000000 0 ok
0 0.000000 0 0.000000 0 0.000000 0 0.000000 0 0 1 0 0 
.
ok
(Development) KORVEN version 0..1..0, December 2026 -- server...
--- status
0
