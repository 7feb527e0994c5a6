Hypothesis tests on the model of the estimates, with alpha = beta = 0.05
and both indifference halves 0.01: outcomes that never vary decide after
the smallest sufficient number of runs (74 around 0.5 either way, 133
successes around 0.9). '<= 0.25' is tested as the always form against
0.75.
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
Pr[<=10](<> n >= 5) >= 0.5
.
modelCheck
Pr[<=3](<> n >= 5) >= 0.5
.
modelCheck
Pr[<=10](<> true) <= 0.25
.
modelCheck
Pr[<=10](<> n >= 5) >= 0.9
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
M (74 runs) H0: Pr(<> ......) >= 0..51
with confidence 0..95..
\
.
-1 0 
ok
F
M (74 runs) H1: Pr(<> ......) <= 0..49
with confidence 0..95..
\
.
-1 0 
ok
F
M (37 runs) H1: Pr([] ......) <= 0..74
with confidence 0..95..
\
.
-1 0 
ok
T
M (133 runs) H0: Pr(<> ......) >= 0..91
with confidence 0..95..
\
.
-1 0 
