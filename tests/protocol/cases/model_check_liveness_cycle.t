Q alternates between L0 and L1 and must leave each within two time units:
the path that holds true for ever is the loop L0 -> L1 -> L0, whose trace
has an empty path part and the two steps of the loop. Bit-state hashing
(representation 2) may miss states, so a path it does not find is only
'may not hold' and A<> without a counter-example only 'may hold'. The
convex hull (representation 3) may find a path that the model cannot take,
and no check confirms a liveness path: 'may hold', with the trace shown
when it replays. An optimal trace option does not change the search: the
first path found is the witness.
--- input
newXMLSystem2
<nta>
<declaration>clock x;</declaration>
<template>
<name>Q</name>
<location id="a"><name>L0</name><label kind="invariant">x &lt;= 2</label></location>
<location id="b"><name>L1</name><label kind="invariant">x &lt;= 2</label></location>
<init ref="a"/>
<transition><source ref="a"/><target ref="b"/><label kind="guard">x &gt;= 1</label><label kind="assignment">x = 0</label></transition>
<transition><source ref="b"/><target ref="a"/><label kind="guard">x &gt;= 1</label><label kind="assignment">x = 0</label></transition>
</template>
<system>system Q;</system>
</nta>
.
modelCheck
E[] true
.
modelCheck
A<> Q.L1
.
modelCheck
E[] Q.L0
.
setOptions
trace 1
.
modelCheck
E[] true
.
setOptions
trace 0
representation 2
.
modelCheck
E[] Q.L0
.
modelCheck
A<> Q.L1
.
setOptions
representation 3
trace 1
.
modelCheck
E[] true
.
setOptions
representation 0
trace 2
.
modelCheck
E[] true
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
Q
Q
.
.
ok
T
.
-1 0 
ok
T
.
-1 0 
ok
F
.
-1 0 
ok
.
ok
T
.
2 2
0 
.
0 1 0
.
1 0 4
.
.

.
1 0 1

.
1 
.
0 1 0
.
1 0 4
.
.

.
1 0 2

.
0 
.
0 1 0
.
1 0 4
.
.

.

.
ok
.
ok
N
.
-1 0 
ok
M
.
-1 0 
ok
.
ok
M
.
2 2
0 
.
0 1 0
.
1 0 4
.
.

.
1 0 1

.
1 
.
0 1 0
.
1 0 4
.
.

.
1 0 2

.
0 
.
0 1 0
.
1 0 4
.
.

.

.
ok
.
ok
T
.
2 2
0 
.
0 1 0
.
1 0 4
.
.

.
1 0 1

.
1 
.
0 1 0
.
1 0 4
.
.

.
1 0 2

.
0 
.
0 1 0
.
1 0 4
.
.

.

.
