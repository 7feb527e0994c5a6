Bit-state hashing (representation 2) keeps no trace index with its
waiting states, so a reachability search over it cannot link the steps of
a trace: with every trace option it answers with its verdict and without a
trace, also when a leads-to search goes on from such a state, except for
a target that the initial state meets (its trace is that state alone). The
liveness searches keep their own stack and keep their traces.
--- input
setOptions
representation 2
trace 1
.
newXMLSystem2
<nta>
<declaration>clock x, y;</declaration>
<template>
<name>P</name>
<location id="a"><name>A</name><label kind="invariant">x &lt;= 1</label></location>
<location id="b"><name>B</name><label kind="invariant">x &lt;= 1</label></location>
<location id="c"><name>C</name><label kind="invariant">x &lt;= 1</label></location>
<init ref="a"/>
<transition><source ref="a"/><target ref="b"/><label kind="guard">x == 1</label><label kind="assignment">x = 0</label></transition>
<transition><source ref="b"/><target ref="c"/><label kind="guard">x == 1</label><label kind="assignment">x = 0</label></transition>
<transition><source ref="c"/><target ref="c"/><label kind="guard">x == 1</label><label kind="assignment">x = 0</label></transition>
</template>
<template>
<name>Q</name>
<location id="c"><name>C</name><label kind="invariant">y &lt;= 2</label></location>
<location id="d"><name>D</name></location>
<init ref="c"/>
<transition><source ref="c"/><target ref="c"/><label kind="guard">y == 2</label><label kind="assignment">y = 0</label></transition>
</template>
<template>
<name>R</name>
<location id="e"><name>E</name></location>
<init ref="e"/>
</template>
<system>system P, Q, R;</system>
</nta>
.
modelCheck
E<> P.C
.
modelCheck
A[] not P.C
.
modelCheck
P.B --> Q.D
.
modelCheck
E<> P.A
.
modelCheck
A<> Q.D
.
modelCheck
E<> Q.D
.
setOptions
trace 2
.
modelCheck
E<> P.C
.
setOptions
trace 3
.
modelCheck
E<> P.C
.
modelCheck
P.B --> Q.D
.
--- output
ok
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
Q
Q
.
R
R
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
F
.
-1 0 
ok
T
.
0 0
0 0 0 
.
0 1 0
.
1 0 2
.
1 2 0
.
2 1 0
.
.

.

.
ok
F
.
6 3
0 0 0 
.
0 1 0
.
1 0 2
.
1 2 0
.
2 1 0
.
.

.
1 0 1

.
1 0 0 
.
0 1 0
.
1 0 2
.
1 2 -2
.
2 1 2
.
.

.
1 1 1

.
1 0 0 
.
0 1 -2
.
1 2 2
.
2 0 0
.
.

.
1 0 2

.
2 0 0 
.
0 1 0
.
1 0 2
.
1 2 0
.
2 1 0
.
.

.
1 0 3

.
2 0 0 
.
0 1 0
.
1 0 2
.
1 2 -2
.
2 1 2
.
.

.
1 1 1

.
2 0 0 
.
0 1 -2
.
1 2 2
.
2 0 0
.
.

.
1 0 3

.
2 0 0 
.
0 1 0
.
1 0 2
.
1 2 0
.
2 1 0
.
.

.

.
ok
N
.
-1 0 
ok
.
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
ok
F
.
-1 0 
