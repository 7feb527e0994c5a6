E[] p looks for a maximal path along which p holds: here the one that
takes the edge and then waits in L1 for ever. A<> p looks for such a path
along which p never holds and holds when there is none, and p --> q starts
that search for not q from every reachable p-state. The counter-example of
P.L1 --> P.L0 is the step into L1, where time passes for ever without L0;
its trace is the path to that state with an empty loop part. A loop that
lets no time pass counts as a path too: with a self-loop on L0 the process
may stay in L0 for ever.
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
E[] n <= 1
.
modelCheck
E[] P.L0
.
modelCheck
A<> P.L1
.
modelCheck
P.L0 --> P.L1
.
modelCheck
P.L1 --> P.L0
.
setOptions
trace 1
.
modelCheck
P.L1 --> P.L0
.
setOptions
trace 0
.
newXMLSystem2
<nta>
<declaration>clock x; int[0,3] n;</declaration>
<template>
<name>P</name>
<location id="a"><name>L0</name><label kind="invariant">x &lt;= 5</label></location>
<location id="b"><name>L1</name></location>
<init ref="a"/>
<transition><source ref="a"/><target ref="a"/></transition>
<transition><source ref="a"/><target ref="b"/><label kind="guard">x &gt;= 2</label><label kind="assignment">n = n + 1</label></transition>
</template>
<system>system P;</system>
</nta>
.
modelCheck
E[] P.L0
.
modelCheck
A<> P.L1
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
F
.
-1 0 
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
F
.
-1 0 
