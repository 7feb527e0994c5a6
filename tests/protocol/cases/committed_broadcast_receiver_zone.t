R and C wait in W and enter committed locations together, with y anywhere
from 0 to 6; the step sets ready, so that S may then send b. R receives b
only where y >= 4, C has a step of its own, and b ranks above the other
channels. From the committed state with y >= 0 C's step goes where y < 4
and b with R where y >= 4; b alone goes nowhere, as no committed process
would take part in it. So C.B is reached with S still in A, S.B never
with R still in A, and a run may stop for good with C in B, y < 4 and S
in A: A<> S.B fails and E[] not S.B holds. Without the priorities the
verdicts on S.B stay.
--- input
newXMLSystem3
<nta>
<declaration>clock y; int[0,1] ready; broadcast chan b; chan go;
chan priority default &lt; b;</declaration>
<template><name>R</name>
<location id="r9"><name>W</name><label kind="invariant">y &lt;= 6</label></location><location id="r0"><name>A</name><committed/></location><location id="r1"><name>B</name></location>
<init ref="r9"/>
<transition><source ref="r9"/><target ref="r0"/><label kind="synchronisation">go!</label><label kind="assignment">ready = 1</label></transition>
<transition><source ref="r0"/><target ref="r1"/><label kind="guard">y &gt;= 4</label><label kind="synchronisation">b?</label></transition>
</template>
<template><name>S</name>
<location id="s0"><name>A</name></location><location id="s1"><name>B</name></location>
<init ref="s0"/>
<transition><source ref="s0"/><target ref="s1"/><label kind="guard">ready == 1</label><label kind="synchronisation">b!</label></transition>
</template>
<template><name>C</name>
<location id="c9"><name>W</name></location><location id="c0"><name>A</name><committed/></location><location id="c1"><name>B</name></location>
<init ref="c9"/>
<transition><source ref="c9"/><target ref="c0"/><label kind="synchronisation">go?</label></transition>
<transition><source ref="c0"/><target ref="c1"/></transition>
</template>
<system>system R, S, C;</system>
</nta>
.
getTransitions
1 0 1 
.
0 1 0
.
.
1 
.
modelCheck
E<> (C.B && S.A)
.
modelCheck
E<> (S.B && R.A)
.
modelCheck
A[] not (C.B && S.A)
.
modelCheck
A<> S.B
.
modelCheck
E[] not S.B
.
newXMLSystem3
<nta>
<declaration>clock y; int[0,1] ready; broadcast chan b; chan go;
</declaration>
<template><name>R</name>
<location id="r9"><name>W</name><label kind="invariant">y &lt;= 6</label></location><location id="r0"><name>A</name><committed/></location><location id="r1"><name>B</name></location>
<init ref="r9"/>
<transition><source ref="r9"/><target ref="r0"/><label kind="synchronisation">go!</label><label kind="assignment">ready = 1</label></transition>
<transition><source ref="r0"/><target ref="r1"/><label kind="guard">y &gt;= 4</label><label kind="synchronisation">b?</label></transition>
</template>
<template><name>S</name>
<location id="s0"><name>A</name></location><location id="s1"><name>B</name></location>
<init ref="s0"/>
<transition><source ref="s0"/><target ref="s1"/><label kind="guard">ready == 1</label><label kind="synchronisation">b!</label></transition>
</template>
<template><name>C</name>
<location id="c9"><name>W</name></location><location id="c0"><name>A</name><committed/></location><location id="c1"><name>B</name></location>
<init ref="c9"/>
<transition><source ref="c9"/><target ref="c0"/><label kind="synchronisation">go?</label></transition>
<transition><source ref="c0"/><target ref="c1"/></transition>
</template>
<system>system R, S, C;</system>
</nta>
.
modelCheck
E<> (C.B && S.A)
.
modelCheck
E<> (S.B && R.A)
.
modelCheck
A<> S.B
.
--- output
ok
.
ok
.
1
ready 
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
0
1 0 1 
.
0 1 0
.
1 0 9
.
.
1 
.
1 2 2

.
1 0 2 
.
0 1 0
.
1 0 9
.
.
1 
.
0
1 0 1 
.
0 1 -8
.
.
1 
.
2 1 1
0 2

.
2 1 1 
.
0 1 -8
.
.
1 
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
F
.
-1 0 
ok
T
.
-1 0 
ok
.
1
ready 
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
