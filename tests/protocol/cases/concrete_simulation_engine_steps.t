The concrete simulator lists and takes the engine's own steps from the
clock values sent. R, committed, receives b only where y >= 4, S sends b,
C, committed, has an edge of its own; b ranks above the default channels.
At y = 0 and y = 2 b could go only without R, from no committed location:
C's edge is the one step, listed (both windows 0 to 0) and taken, b
refused; at y = 4 b with R is listed instead, and E<> C.B holds. Under
the process levels C, R < S the same. P0 broadcasts b setting v = 1, P1
and P2 receive it setting v = 2 and v = 3: with the receivers in either
order the step is the listed one, v = 3. S sends b unguarded, R receives it
where x > 2: at x = 1 b is listed alone (delays 0 to 1) and with R (from
1 on), taken alone at x = 1, refused alone at x = 3 and taken with R there.
U waits in an urgent location and Q's edge needs x >= 2: at x = 0 only U's
edge is listed and Q's refused, at x = 2.5 both are listed.
--- input
newXMLSystem3
<nta>
<declaration>clock y; broadcast chan b;
chan priority default &lt; b;</declaration>
<template><name>R</name>
<location id="r0"><name>A</name><committed/></location><location id="r1"><name>B</name></location>
<init ref="r0"/>
<transition><source ref="r0"/><target ref="r1"/><label kind="guard">y &gt;= 4</label><label kind="synchronisation">b?</label></transition>
</template>
<template><name>S</name>
<location id="s0"><name>A</name></location><location id="s1"><name>B</name></location>
<init ref="s0"/>
<transition><source ref="s0"/><target ref="s1"/><label kind="synchronisation">b!</label></transition>
</template>
<template><name>C</name>
<location id="c0"><name>A</name><committed/></location><location id="c1"><name>B</name></location>
<init ref="c0"/>
<transition><source ref="c0"/><target ref="c1"/></transition>
</template>
<system>system R, S, C;</system>
</nta>
.
concreteGetSuccessor
0
3 0 0 0
2 0 2
0
.
concreteGetSuccessor
0
3 0 0 0
2 0 0
1 2 0
.
concreteGetSuccessor
0
3 0 0 0
2 0 2
1 2 0
.
concreteGetSuccessor
0
3 0 0 0
2 0 2
1 1 0
.
concreteGetSuccessor
0
3 0 0 0
2 0 4
0
.
modelCheck
E<> C.B
.
newXMLSystem3
<nta>
<declaration>clock y; broadcast chan b;
</declaration>
<template><name>R</name>
<location id="r0"><name>A</name><committed/></location><location id="r1"><name>B</name></location>
<init ref="r0"/>
<transition><source ref="r0"/><target ref="r1"/><label kind="guard">y &gt;= 4</label><label kind="synchronisation">b?</label></transition>
</template>
<template><name>S</name>
<location id="s0"><name>A</name></location><location id="s1"><name>B</name></location>
<init ref="s0"/>
<transition><source ref="s0"/><target ref="s1"/><label kind="synchronisation">b!</label></transition>
</template>
<template><name>C</name>
<location id="c0"><name>A</name><committed/></location><location id="c1"><name>B</name></location>
<init ref="c0"/>
<transition><source ref="c0"/><target ref="c1"/></transition>
</template>
<system>system C, R &lt; S;</system>
</nta>
.
concreteGetSuccessor
0
3 0 0 0
2 0 2
0
.
concreteGetSuccessor
0
3 0 0 0
2 0 2
1 0 0
.
newXMLSystem3
<nta>
<declaration>clock x, y; int[0,3] v; chan a; broadcast chan b; urgent chan u; urgent broadcast chan w;
chan priority a &lt; default &lt; b;</declaration>
<template><name>P0</name>
<location id="l0"><name>L0</name></location><location id="l1"><name>L1</name></location>
<init ref="l0"/>
<transition><source ref="l0"/><target ref="l1"/><label kind="synchronisation">b!</label><label kind="assignment">v = 1</label></transition>
<transition><source ref="l0"/><target ref="l1"/><label kind="guard">x &gt;= 1</label><label kind="synchronisation">a!</label></transition>
</template>
<template><name>P1</name>
<location id="l0"><name>L0</name></location><location id="l1"><name>L1</name></location>
<init ref="l0"/>
<transition><source ref="l0"/><target ref="l1"/><label kind="synchronisation">b?</label><label kind="assignment">v = 2</label></transition>
<transition><source ref="l0"/><target ref="l1"/><label kind="synchronisation">a?</label></transition>
</template>
<template><name>P2</name>
<location id="l0"><name>L0</name></location><location id="l1"><name>L1</name></location>
<init ref="l0"/>
<transition><source ref="l0"/><target ref="l1"/><label kind="synchronisation">b?</label><label kind="assignment">v = 3</label></transition>
</template>
<system>system P0, P1, P2;</system>
</nta>
.
concreteGetSuccessor
0
3 0 0 0
4 0 0 0 0
0
.
concreteGetSuccessor
0
3 0 0 0
4 0 0 0 0
3 0 0 1 0 2 0
.
concreteGetSuccessor
0
3 0 0 0
4 0 0 0 0
3 0 0 2 0 1 0
.
newXMLSystem3
<nta>
<declaration>clock x; broadcast chan b;</declaration>
<template><name>S</name>
<location id="s0"><name>A</name></location><location id="s1"><name>B</name></location>
<init ref="s0"/>
<transition><source ref="s0"/><target ref="s1"/><label kind="synchronisation">b!</label></transition>
</template>
<template><name>R</name>
<location id="r0"><name>A</name></location><location id="r1"><name>B</name></location>
<init ref="r0"/>
<transition><source ref="r0"/><target ref="r1"/><label kind="guard">x &gt; 2</label><label kind="synchronisation">b?</label></transition>
</template>
<system>system S, R;</system>
</nta>
.
concreteGetSuccessor
1
2 0 0
2 0 1
0
.
concreteGetSuccessor
1
2 0 0
2 0 1
1 0 0
.
concreteGetSuccessor
1
2 0 0
2 0 3
1 0 0
.
concreteGetSuccessor
1
2 0 0
2 0 3
2 0 0 1 0
.
newXMLSystem3
<nta>
<declaration>clock x;</declaration>
<template><name>U</name>
<location id="u0"><name>A</name><urgent/></location><location id="u1"><name>B</name></location>
<init ref="u0"/>
<transition><source ref="u0"/><target ref="u1"/></transition>
</template>
<template><name>Q</name>
<location id="q0"><name>A</name></location><location id="q1"><name>B</name></location>
<init ref="q0"/>
<transition><source ref="q0"/><target ref="q1"/><label kind="guard">x &gt;= 2</label></transition>
</template>
<system>system U, Q;</system>
</nta>
.
concreteGetSuccessor
0
2 0 0
2 0 0
0
.
concreteGetSuccessor
0
2 0 0
2 0 0
1 1 0
.
concreteGetSuccessor
0
2 0 0
2 0 2.5
0
.
quit
--- output
ok
.
ok
.
1

.
t(0) y 
.
R
R
.
.
S
S
.
.
C
C
.
.
.
ok
3 0 0 0 2 0 0 2.000000 1 0.000000 0 ok
0 0.000000 0 0.000000 0 0.000000 0 0.000000 0 0 1 2 0 
.
ok
3 0 0 1 2 0 0 0.000000 1 0.000000 0 ok

.
ok
3 0 0 1 2 0 0 2.000000 1 0.000000 0 ok

.
error
$State_does_not_satisfy_guards_of_transition.
ok
3 0 0 0 2 0 0 4.000000 1 0.000000 0 ok
0 0.000000 0 0.000000 0 0.000000 0 0.000000 0 0 2 1 0 0 0 
.
ok
T
.
-1 0 
ok
.
1

.
t(0) y 
.
C
C
.
.
R
R
.
.
S
S
.
.
.
ok
3 0 0 0 2 0 0 2.000000 1 0.000000 0 ok
0 0.000000 0 0.000000 0 0.000000 0 0.000000 0 0 1 0 0 
.
ok
3 1 0 0 2 0 0 2.000000 1 0.000000 0 ok

.
ok
.
1
v 
.
t(0) x y 
.
P0
P0
.
.
P1
P1
.
.
P2
P2
.
.
.
ok
3 0 0 0 4 0 0 0 0 0.000000 1 0.000000 1 inf 1 ok
0 0.000000 0 inf 1 0.000000 0 inf 1 0 3 0 0 1 0 2 0 
.
ok
3 1 1 1 4 3 0 0 0 0.000000 1 0.000000 1 inf 1 ok

.
ok
3 1 1 1 4 3 0 0 0 0.000000 1 0.000000 1 inf 1 ok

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
.
R
R
.
.
.
ok
2 0 0 2 0 0 1.000000 1 inf 1 ok
0 0.000000 0 1.000000 0 0.000000 0 1.000000 0 0 1 0 0 0 1.000000 1 inf 1 1.000000 1 inf 1 0 2 0 0 1 0 
.
ok
2 1 0 2 0 0 1.000000 1 inf 1 ok

.
error
$State_does_not_satisfy_guards_of_transition.
ok
2 1 1 2 0 0 3.000000 1 inf 1 ok

.
ok
.
1

.
t(0) x 
.
U
U
.
.
Q
Q
.
.
.
ok
2 0 0 2 0 0 0.000000 1 0.000000 0 ok
0 0.000000 0 0.000000 0 0.000000 0 0.000000 0 0 1 0 0 
.
error
$State_does_not_satisfy_guards_of_transition.
ok
2 0 0 2 0 0 2.500000 1 0.000000 0 ok
0 0.000000 0 0.000000 0 0.000000 0 0.000000 0 0 1 0 0 0 0.000000 0 0.000000 0 0.000000 0 0.000000 0 0 1 1 0 
.
