A process that waits under its invariant (x <= 5) for a broadcast is not
time-locked: the sender always sends at y in [1, 3], before that invariant
ends. Every kind of statistical query runs to its end: the test holds, the
receiver's clock runs on to the bound, and every run reaches P.B.
--- input
newXMLSystem2
<nta>
<declaration>broadcast chan c;</declaration>
<template>
<name>P</name>
<declaration>clock x;</declaration>
<location id="a"><name>A</name><label kind="invariant">x &lt;= 5</label></location>
<location id="b"><name>B</name></location>
<init ref="a"/>
<transition><source ref="a"/><target ref="b"/><label kind="synchronisation">c?</label></transition>
</template>
<template>
<name>Q</name>
<declaration>clock y;</declaration>
<location id="a"><name>A</name><label kind="invariant">y &lt;= 3</label></location>
<location id="b"><name>B</name></location>
<init ref="a"/>
<transition><source ref="a"/><target ref="b"/><label kind="guard">y &gt;= 1</label><label kind="synchronisation">c!</label></transition>
</template>
<system>system P, Q;</system>
</nta>
.
modelCheck
Pr[<=10](<> P.B) >= 0.9
.
modelCheck
simulate 1 [<=10] {P.x}
.
modelCheck
E[<=10; 100](max: P.B)
.
--- output
ok
.
ok
.
1

.
t(0) P.x Q.y 
.
P
P
.
Q
Q
.
.
ok
T
M (133 runs) H0: Pr(<> ......) >= 0..91
with confidence 0..95..
\
.
-1 0 
ok
T
P 'Simulations (1)' 'time' 'value'\
D 'P..x' l 0xff0000 2 0 0 10 10 \
.
-1 0 
ok
T
M (100 runs) E(max) = 1
\
R 1\
P 'Probability Density Distribution' 'max: P..B' 'probability density'\
D 'density' b 0x0000FF 1 1 4..5036e+15 \
D 'average' pl 0x00DD00 2 1 0 1 4..5036e+15 \
C Runs: 100 in total, 100 displayed, 0 remaining..\
C Probability sums: 1 displayed, 0 remaining..\
C Minimum, maximum, average: 1, 1, 1..\
P 'Probability Distribution' 'max: P..B' 'probability'\
D 'probability' b 0x0000FF 1 1 1 \
D 'average' pl 0x00DD00 2 1 0 1 1 \
C Runs: 100 in total, 100 displayed, 0 remaining..\
C Probability sums: 1 displayed, 0 remaining..\
C Minimum, maximum, average: 1, 1, 1..\
P 'Cumulative Probability Distribution' 'max: P..B' 'probability'\
D 'cumulative' l 0x000000 2 1 0 1 1 \
D 'average' pl 0x00DD00 2 1 0 1 1 \
C Runs: 100 in total, 100 displayed, 0 remaining..\
C Probability sums: 1 displayed, 0 remaining..\
C Minimum, maximum, average: 1, 1, 1..\
P 'Cumulative Probability Confidence Intervals' 'max: P..B' 'probability'\
D 'upper limit' k 0x0000DD 2 1 0..0362167 1 1 \
D 'cumulative probability' l 0x000000 2 1 0 1 1 \
D 'lower limit' k 0xDD0000 2 1 0 1 0..963783 \
D 'average' pl 0x00DD00 2 1 0 1 1 \
C Parameters: α=0..05, ε=0..05, bucket width=2..22045e-16, bucket count=1..\
C Runs: 100 in total, 100 displayed, 0 remaining..\
C Probability sums: 1 displayed, 0 remaining..\
C Minimum, maximum, average: 1, 1, 1..\
P 'Frequency Histogram' 'max: P..B' 'count'\
D 'count' b 0x0000FF 1 1 100 \
D 'average' pl 0x00DD00 2 1 0 1 100 \
C Runs: 100 in total, 100 displayed, 0 remaining..\
C Probability sums: 1 displayed, 0 remaining..\
C Minimum, maximum, average: 1, 1, 1..\
.
-1 0 
