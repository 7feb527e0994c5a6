With a trace asked for, the trace of a reachability query (or of the
counter-example of A[]) is rebuilt from the initial state: the sizes, then the
states in the minimal-graph form with the transitions between them. A trace
of no step is the initial state alone.
--- input
setOptions
trace 1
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
modelCheck
E<> P.B
.
modelCheck
E<> P.A
.
modelCheck
A[] P.A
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
T
.
0 0
0 
.
0 1 0
.
1 0 10
.
.
0 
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
