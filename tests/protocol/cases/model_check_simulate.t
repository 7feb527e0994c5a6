Simulation queries on Ticks (each step waits 1 and counts in n): the
trajectories of the recorded expressions at every step start and after
every delay, merged where they run straight, each ending at the bound with
the values held there; with a stop predicate only accepting runs are
drawn, with the counts and their interval. No run at all is refused, and
the next query answers. On Lock (no edge, x <= 5, within the bound) time
runs to 5, where the time-lock report is the answer E, with the one run
begun drawn up to it.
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
modelCheck
simulate 1 [#<=3] {n}
.
modelCheck
simulate 1 [<=2] {n, x}
.
modelCheck
simulate 10 [<=3] {n} : n >= 100
.
modelCheck
simulate 10 [<=3] {n} : 2 : n >= 2
.
modelCheck
simulate 0 [<=3] {n}
.
modelCheck
simulate 1 [#<=1] {n}
.
newXMLSystem2
<nta>
<declaration>clock x; int[0,100] n;</declaration>
<template>
<name>P</name>
<location id="a"><name>A</name><label kind="invariant">x &lt;= 5</label></location>
<init ref="a"/>
</template>
<system>system P;</system>
</nta>
.
modelCheck
simulate 2 [<=10] {n} : n >= 1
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
ok
T
P 'Simulations (1)' 'steps' 'value'\
D 'n' l 0xff0000 3 0 0 0 0 3 3 \
.
-1 0 
ok
T
P 'Simulations (1)' 'time' 'value'\
D 'n' l 0xff0000 6 0 0 1 0 1 1 2 1 2 2 2 2 \
D 'x' l 0x00b4b4 6 0 0 1 1 1 0 2 1 2 0 2 0 \
.
-1 0 
ok
F
M Tried 10 runs in total and found 0 accepting runs..\
R [0,0..308497]\
.
-1 0 
ok
T
M Tried 2 runs in total and found 2 accepting runs..\
R [0..158114,1]\
P 'Simulations (2)' 'time' 'value'\
D 'n' l 0xff0000 5 0 0 1 0 1 1 2 1 2 2 \
D '' l 0xff0000 5 0 0 1 0 1 1 2 1 2 2 \
.
-1 0 
error
$Invalid_run_value.
ok
T
P 'Simulations (1)' 'steps' 'value'\
D 'n' l 0xff0000 3 0 0 0 0 1 1 \
.
-1 0 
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
E
M Location P..A
[ x=5 #time=5 ]
n=0 
is time-locked..
\
P 'Simulations (1)' 'time' 'value'\
D 'n' l 0xff0000 2 0 0 5 0 \
.
-1 0 
--- absent
sampling.log
simulation_tail.log
