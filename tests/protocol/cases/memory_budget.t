With a budget of 64 MiB of its own, the engine refuses what would take
more as exhausted memory and goes on: a model of 20,000,000 integers, and
a simulation of two thousand million runs, whose every trajectory the
reply would draw. The next commands are answered, and a smaller model
loads and answers.
--- env
KORVEN_MEMORY_BUDGET=64
--- input
version
newXMLSystem2
<nta>
<declaration>int a[20000000];</declaration>
<template><name>P</name><location id="a"><name>A</name></location><init ref="a"/></template>
<system>system P;</system>
</nta>
.
version
newXMLSystem2
<nta>
<declaration>clock x; int[0,1] n;</declaration>
<template>
<name>P</name>
<location id="a"><name>A</name><label kind="invariant">x &lt;= 1</label></location>
<init ref="a"/>
<transition><source ref="a"/><target ref="a"/><label kind="guard">x &gt;= 1</label><label kind="assignment">n = 1 - n, x = 0</label></transition>
</template>
<system>system P;</system>
</nta>
.
modelCheck
simulate 2000000000 [<=10] {n}
.
version
modelCheck
E[<=10; 1000](max: n)
.
--- output
ok
.
ok
(Development) KORVEN version 0..1..0, December 2026 -- server...
error
$memory_exhausted
.
ok
(Development) KORVEN version 0..1..0, December 2026 -- server...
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
error
$memory_exhausted
.
ok
(Development) KORVEN version 0..1..0, December 2026 -- server...
ok
T
M (1000 runs) E(max) = 1
\
R 1\
P 'Probability Density Distribution' 'max: n' 'probability density'\
D 'density' b 0x0000FF 1 1 4..5036e+15 \
D 'average' pl 0x00DD00 2 1 0 1 4..5036e+15 \
C Runs: 1000 in total, 1000 displayed, 0 remaining..\
C Probability sums: 1 displayed, 0 remaining..\
C Minimum, maximum, average: 1, 1, 1..\
P 'Probability Distribution' 'max: n' 'probability'\
D 'probability' b 0x0000FF 1 1 1 \
D 'average' pl 0x00DD00 2 1 0 1 1 \
C Runs: 1000 in total, 1000 displayed, 0 remaining..\
C Probability sums: 1 displayed, 0 remaining..\
C Minimum, maximum, average: 1, 1, 1..\
P 'Cumulative Probability Distribution' 'max: n' 'probability'\
D 'cumulative' l 0x000000 2 1 0 1 1 \
D 'average' pl 0x00DD00 2 1 0 1 1 \
C Runs: 1000 in total, 1000 displayed, 0 remaining..\
C Probability sums: 1 displayed, 0 remaining..\
C Minimum, maximum, average: 1, 1, 1..\
P 'Cumulative Probability Confidence Intervals' 'max: n' 'probability'\
D 'upper limit' k 0x0000DD 2 1 0..00368208 1 1 \
D 'cumulative probability' l 0x000000 2 1 0 1 1 \
D 'lower limit' k 0xDD0000 2 1 0 1 0..996318 \
D 'average' pl 0x00DD00 2 1 0 1 1 \
C Parameters: α=0..05, ε=0..05, bucket width=2..22045e-16, bucket count=1..\
C Runs: 1000 in total, 1000 displayed, 0 remaining..\
C Probability sums: 1 displayed, 0 remaining..\
C Minimum, maximum, average: 1, 1, 1..\
P 'Frequency Histogram' 'max: n' 'count'\
D 'count' b 0x0000FF 1 1 1000 \
D 'average' pl 0x00DD00 2 1 0 1 1000 \
C Runs: 1000 in total, 1000 displayed, 0 remaining..\
C Probability sums: 1 displayed, 0 remaining..\
C Minimum, maximum, average: 1, 1, 1..\
.
-1 0 
