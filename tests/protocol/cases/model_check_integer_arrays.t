Arrays of bounded integers over the protocol: the description names every
cell, the simulators show and read their values (a value outside a cell's
range is refused), searches read and write cells at computed indices (the
first edge stops when a[1][2] reaches 8, so a[0][2] stays at 6), sup bounds
each cell, and an update that leaves a cell's range answers E.
--- input
newXMLSystem2
<nta>
<declaration>int[0,9] a[2][3] = {{1, 2, 3}, {4, 5, 6}}; int[0,1] i; int[-3,-1] d[2];</declaration>
<template>
<name>P</name>
<location id="l"><name>L</name></location>
<init ref="l"/>
<transition><source ref="l"/><target ref="l"/><label kind="guard">a[i][2] &lt; 8</label><label kind="assignment">a[i][2] = a[i][2] + 1, i = 1 - i</label></transition>
<transition><source ref="l"/><target ref="l"/><label kind="guard">a[1][2] == 8</label><label kind="assignment">a[0][0] = a[1][2] + 1</label></transition>
</template>
<system>system P;</system>
</nta>
.
getInitialState
modelCheck
E<> a[1][2] == 8 && a[0][2] == 8
.
modelCheck
A[] a[0][1] == 2 && d[0] == -3
.
modelCheck
sup: a[0][0], a[0][2], a[1][2], d[1]
.
concreteGetInitial
getTransitions
0
.
.
1 2 3 4 5 8 1 -3 -3
.
getTransitions
0
.
.
1 2 3 4 5 10 1 -3 -3
.
newXMLSystem2
<nta>
<declaration>int[0,9] a[3]; int[0,2] i;</declaration>
<template>
<name>P</name>
<location id="l"><name>L</name></location>
<init ref="l"/>
<transition><source ref="l"/><target ref="l"/><label kind="assignment">a[i] = a[i] + 4, i = (i + 1) % 3</label></transition>
</template>
<system>system P;</system>
</nta>
.
modelCheck
E<> a[2] == 8
.
modelCheck
A[] a[0] <= 9
.
version
--- output
ok
.
ok
.
1
a[0][0] a[0][1] a[0][2] a[1][0] a[1][1] a[1][2] i d[0] d[1] 
.
t(0) 
.
P
P
.
.
ok
0 
.
.
1 2 3 4 5 6 0 -3 -3 
.
ok
F
.
-1 0 
ok
T
.
-1 0 
ok
T
M sup{true}:
a[0][0] <= 9
a[0][2] <= 6
a[1][2] <= 8
d[1] <= -3
\
.
-1 0 
ok
1 0 10 1 0 2 0 3 0 4 0 5 0 6 0 0 0 -3 0 -3 0 0 0 inf 1 
.
ok
0
0 
.
.
1 2 3 4 5 8 1 -3 -3 
.
1 0 2

.
0 
.
.
9 2 3 4 5 8 1 -3 -3 
.

.
error
$State_inconsistent_with_current_system.
ok
.
1
a[0] a[1] a[2] i 
.
t(0) 
.
P
P
.
.
ok
T
.
-1 0 
ok
E
M Assignment is out of range in /nta/template[1]/transition[1]/label[1] at line 1 column 0 to line 1 column 15\
.
-1 0 
ok
(Development) KORVEN version 0..1..0, December 2026 -- server...
