The number of runs follows epsilon (alpha 0.05): 18445 runs for 0.01, 185
for 0.1, and 1e-5 overflows. Thresholds whose indifference region leaves
the unit interval are refused. Each refusal is an error reply, after which
the next query runs.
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
setOptions
statistical 0.01 0.01 0.05 0.05 0.01 0.9 1.1 0 0 4000 0.01
.
modelCheck
Pr[<=4](<> n >= 5)
.
setOptions
statistical 0.01 0.01 0.05 0.05 0.1 0.9 1.1 0 0 4000 0.01
.
modelCheck
Pr[<=4](<> n >= 5)
.
setOptions
statistical 0.01 0.01 0.05 0.05 0.00001 0.9 1.1 0 0 4000 0.01
.
modelCheck
Pr[<=4](<> n >= 5)
.
setOptions
statistical 0.01 0.01 0.05 0.05 0.05 0.9 1.1 0 0 4000 0.01
.
modelCheck
Pr[<=10](<> n >= 5) >= 0.995
.
modelCheck
Pr[<=10](<> n >= 5) >= 0.005
.
modelCheck
Pr[<=4](<> n >= 5) >= 0.5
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
.
ok
T
M (18445 runs) Pr(<> ......) in [0,0..01]
with confidence 0..95..
\
R [0,0..01]\
.
-1 0 
ok
.
ok
T
M (185 runs) Pr(<> ......) in [0,0..1]
with confidence 0..95..
\
R [0,0..1]\
.
-1 0 
ok
.
error
Overflow in the number of runs: 1..84444e+10.
ok
.
error
Invalid theta+delta = 1..005: a test's bound must lie above deltaMinus (0..01) and below 1 - deltaPlus (0..99) for >=, above deltaPlus and below 1 - deltaMinus for <=; deltaMinus and deltaPlus are the first two statistical values.
error
Invalid theta-delta = -0..005: a test's bound must lie above deltaMinus (0..01) and below 1 - deltaPlus (0..99) for >=, above deltaPlus and below 1 - deltaMinus for <=; deltaMinus and deltaPlus are the first two statistical values.
ok
F
M (74 runs) H1: Pr(<> ......) <= 0..49
with confidence 0..95..
\
.
-1 0 
