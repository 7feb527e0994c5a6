With KORVEN_DUMP_STATE present, an optimal-trace query writes the best cost
when it starts (1073741823, none yet) and at each improvement, and a query
that stops at a state writes that state; all of it to standard error only.
--- env
KORVEN_DUMP_STATE=1
--- input
setOptions
trace 2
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
setOptions
trace 1
.
modelCheck
E<> P.B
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
--- stderr-pattern
cost=1073741823
cost=1
Reached:
\( P\.B \) n=1 
\(0<=x\)
