Robust reachability (E<>* and A[]*): a depth-first search with the
extrapolation in drift mode, whose path accelerates the cycles it closes.
On M1 it answers as the exact search does, with a trace that replays, and
under over-approximation the answers are approximate (M, N) even with a
trace. Without extrapolation there is no drift stage and the search still
ends. On the second model the exact search keeps x == y in A, but the cycle
A -> B -> A, accelerated, enlarges A's zone by x == 1 and y < 1: A[]* fails
where A[] holds, and the witness of E<>* does not replay, so its trace
section says there is none while the letter stands.
--- input
newXMLSystem2
<nta>
<declaration>clock x; int[0,3] n;</declaration>
<template>
<name>P</name>
<location id="a"><name>L0</name><label kind="invariant">x &lt;= 5</label></location>
<location id="b"><name>L1</name></location>
<init ref="a"/>
<transition><source ref="a"/><target ref="b"/><label kind="guard">x &gt;= 2</label><label kind="assignment">n = n + 1</label></transition>
</template>
<system>system P;</system>
</nta>
.
modelCheck
E<>* P.L1
.
modelCheck
A[]* n <= 1
.
modelCheck
A[]* P.L0
.
setOptions
trace 1
.
modelCheck
E<>* P.L1
.
setOptions
representation 3
.
modelCheck
E<>* P.L1
.
modelCheck
A[]* P.L0
.
setOptions
representation 0
extrapolation 1
.
modelCheck
E<>* P.L1
.
modelCheck
A[]* P.L0
.
setOptions
extrapolation 0
.
newXMLSystem2
<nta>
<declaration>clock x, y;</declaration>
<template>
<name>P</name>
<location id="a"><name>A</name><label kind="invariant">x &lt;= 1</label></location>
<location id="b"><name>B</name><label kind="invariant">x &lt;= 1</label></location>
<init ref="a"/>
<transition><source ref="a"/><target ref="b"/><label kind="guard">x &gt;= 1</label><label kind="assignment">x = 0</label></transition>
<transition><source ref="b"/><target ref="a"/><label kind="guard">y == 1</label><label kind="assignment">y = 0</label></transition>
</template>
<system>system P;</system>
</nta>
.
modelCheck
A[] P.A imply x == y
.
modelCheck
A[]* P.A imply x == y
.
modelCheck
E<>* P.A && y < x
.
setOptions
trace 0
.
modelCheck
E<>* P.A && y < x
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
1 0
0 
.
0 1 0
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
M
.
1 0
0 
.
0 1 0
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
N
.
1 0
0 
.
0 1 0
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
T
.
1 0
0 
.
0 1 0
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
F
.
1 0
0 
.
0 1 0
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
.
1

.
t(0) x y 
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
F
.
-1 0 
ok
T
.
-1 0 
ok
.
ok
T
.
-1 0 
