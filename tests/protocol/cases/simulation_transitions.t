The symbolic simulator on one process with an invariant x <= 5 on A and the
edge A -> B with guard x >= 2 and n = n + 1. The initial state in the
minimal-graph form and, after "zoneFormat 0", with every finite entry. The
transitions of a state sent back: each "0" record is the part of the zone
the edge is taken from, the edge and the successor after the delay; each
"1" record a deadlocked zone. From A with every valuation the part beyond
A's invariant is deadlocked: the edge is taken only where the invariant
holds. Constraints may come on one line or with j and b on the next ones;
constraints that contradict each other leave no record. From A with n = 3
the update leaves n's range: the "3" record ends the reply.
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
getInitialState
getTransitions
0
.
.
0
.
getTransitions
0
.
1 0 10
.
.
0
.
getTransitions
0
.
1
0
10
.
.
0
.
getTransitions
1
.
.
1
.
getTransitions
0
.
0
1 -12
.
1
0 8
.
.
0
.
getTransitions
0
.
1 0 10
.
.
3
.
setOptions
zoneFormat 0
.
getInitialState
getTransitions
0 
.
1 0 10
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
n 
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
1 0 10
.
.
0 
.
ok
0
0 
.
0 1 -4
.
.
0 
.
1 0 1

.
1 
.
0 1 -4
.
.
1 
.
1
0 
.
0 1 -9
.
.
0 
.

.
ok
0
0 
.
0 1 -4
.
1 0 10
.
.
0 
.
1 0 1

.
1 
.
0 1 -4
.
.
1 
.

.
ok
0
0 
.
0 1 -4
.
1 0 10
.
.
0 
.
1 0 1

.
1 
.
0 1 -4
.
.
1 
.

.
ok
1
1 
.
0 1 0
.
.
1 
.

.
ok

.
ok
3

.
ok
.
ok
0 
.
0 0 0
.
0 1 0
.
1 0 10
.
1 1 0
.
.
0 
.
ok
0
0 
.
0 0 0
.
0 1 -4
.
1 0 10
.
1 1 0
.
.
0 
.
1 0 1

.
1 
.
0 0 0
.
0 1 -4
.
1 1 0
.
.
1 
.

.
--- status
0
