Clock values whose doubles are off by more than any absolute tolerance:
decided from their digits. At x = 1000.3, y = 0.3 the edge guarded x > 3 is
listed and taken, as at 1000.5 and 0.5. Under the fastest-trace option, at
x = 2.3 after 1000.3 time units, the loop guarded x >= 2 is listed over
[0, 2.7] (A's invariant x <= 5), as at 2.5 after 1000.5. Three clocks a
whole number apart, x = 130.7, y = 2.7, z = 0.7, satisfy the invariants
(there are none): the state is listed and the step taken, as at 130.5,
2.5 and 0.5.
--- input
newXMLSystem3
<nta>
<declaration>clock x, y;</declaration>
<template>
<name>P</name>
<location id="a"><name>A</name></location>
<location id="b"><name>B</name></location>
<init ref="a"/>
<transition><source ref="a"/><target ref="b"/><label kind="guard">x &gt; 3</label></transition>
</template>
<system>system P;</system>
</nta>
.
concreteGetSuccessor
0
1 0
3 0 1000.3 0.3
0
.
concreteGetSuccessor
0
1 0
3 0 1000.3 0.3
1 0 0
.
concreteGetSuccessor
0
1 0
3 0 1000.5 0.5
0
.
newXMLSystem3
<nta>
<declaration>clock x;</declaration>
<template>
<name>P</name>
<location id="a"><name>A</name><label kind="invariant">x &lt;= 5</label></location>
<init ref="a"/>
<transition><source ref="a"/><target ref="a"/><label kind="guard">x &gt;= 2</label><label kind="assignment">x = 0</label></transition>
</template>
<system>system P;</system>
</nta>
.
setOptions
trace 3
.
concreteGetInitial
concreteGetSuccessor
0
1 0
3 0 2.3 1000.3
0
.
concreteGetSuccessor
0
1 0
3 0 2.5 1000.5
0
.
setOptions
trace 0
.
newXMLSystem3
<nta><declaration>clock x, y, z;</declaration><template><name>P</name><location id="a"/><location id="b"/><init ref="a"/>
<transition><source ref="a"/><target ref="b"/><label kind="guard">x &gt;= 0</label></transition></template><system>system P;</system></nta>
.
concreteGetSuccessor
0
1 0
4 0 130.7 2.7 0.7
0
.
concreteGetSuccessor
0
1 0
4 0 130.7 2.7 0.7
1 0 0
.
concreteGetSuccessor
0
1 0
4 0 130.5 2.5 0.5
1 0 0
.
quit
--- output
ok
.
ok
.
1

.
t(0) x y 
.
P
P
.
.
.
ok
1 0 3 0 0 1000.300000 1 0.300000 1 inf 1 ok
0 0.000000 0 inf 1 0.000000 0 inf 1 0 1 0 0 
.
ok
1 1 3 0 0 1000.300000 1 0.300000 1 inf 1 ok

.
ok
1 0 3 0 0 1000.500000 1 0.500000 1 inf 1 ok
0 0.000000 0 inf 1 0.000000 0 inf 1 0 1 0 0 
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
.
ok
.
ok
1 0 3 0 0 0.000000 1 0.000000 1 5.000000 0 
.
ok
1 0 3 0 0 2.300000 1 1000.300000 1 2.700000 0 ok
0 0.000000 0 2.700000 0 0.000000 0 2.700000 0 0 1 0 0 
.
ok
1 0 3 0 0 2.500000 1 1000.500000 1 2.500000 0 ok
0 0.000000 0 2.500000 0 0.000000 0 2.500000 0 0 1 0 0 
.
ok
.
ok
.
1

.
t(0) x y z 
.
P
P
.
.
.
ok
1 0 4 0 0 130.700000 1 2.700000 1 0.700000 1 inf 1 ok
0 0.000000 0 inf 1 0.000000 0 inf 1 0 1 0 0 
.
ok
1 1 4 0 0 130.700000 1 2.700000 1 0.700000 1 inf 1 ok

.
ok
1 1 4 0 0 130.500000 1 2.500000 1 0.500000 1 inf 1 ok

.
--- status
0
