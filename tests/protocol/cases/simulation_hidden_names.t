The fastest trace adds the hidden clock #tau (index 2 here) and the shortest
the meta variable #depth. The symbolic state texts name neither, in either
form, and "getTransitions" reads no value for #depth; the concrete state
text carries both, so that its count covers every value it writes.
--- input
setOptions
trace 3
.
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
1 0 10
.
.
0
.
setOptions
zoneFormat 0
.
getInitialState
concreteGetInitial
concreteGetSuccessor
0
1 0
4 0 0 3 1.5
1 0 0
.
setOptions
trace 2
zoneFormat 1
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
concreteGetInitial
concreteGetSuccessor
0
1 0
4 0 7 0 3
1 0 0
.
--- output
ok
.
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
1 0 4 0 0 0 0 0.000000 1 0.000000 1 5.000000 0 
.
ok
1 1 4 1 0 0 0 3.000000 1 1.500000 1 inf 1 ok

.
ok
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
1 0 4 0 0 0 0 0 0 0.000000 1 5.000000 0 
.
ok
1 1 4 1 0 8 0 0 0 3.000000 1 inf 1 ok

.
--- status
0
