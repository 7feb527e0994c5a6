Runs that the stop predicate rejects write their line of
simulation_tail.log too, one pair per recorded expression.
--- env
KORVEN_DUMP_STATE=1
--- input
newXMLSystem2
<nta>
<declaration>clock x; int[0,100] n;</declaration>
<template>
<name>P</name>
<location id="a"><name>A</name><label kind="invariant">x &lt;= 1</label></location>
<init ref="a"/>
<transition><source ref="a"/><target ref="a"/><label kind="guard">x &gt;= 1</label><label kind="assignment">n = n + 1, x = 0</label></transition>
</template>
<system>system P;</system>
</nta>
.
modelCheck
simulate 3 [<=2] {n, x} : n >= 100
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
F
M Tried 3 runs in total and found 0 accepting runs..\
R [0,0..707598]\
.
-1 0 
--- file simulation_tail.log
 2 2 2 0
 2 2 2 0
 2 2 2 0
