With KORVEN_DUMP_STATE present, a simulation writes the last sample of
every run, time and value of each expression, into simulation_tail.log.
No sampling time is set, so no sampling.log.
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
simulate 2 [<=3] {n}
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
P 'Simulations (2)' 'time' 'value'\
D 'n' l 0xff0000 8 0 0 1 0 1 1 2 1 2 2 3 2 3 3 3 3 \
D '' l 0xff0000 8 0 0 1 0 1 1 2 1 2 2 3 2 3 3 3 3 \
.
-1 0 
--- file simulation_tail.log
 3 3
 3 3
--- absent
sampling.log
