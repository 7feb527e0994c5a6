Values over clocks in statistical queries. A choice between clocks names
a clock and is read as that clock's value; a choice between a clock and
arithmetic, or a clock and an integer, is computed as a number; a
difference of clocks and a negation are numbers too. P moves once, at a
time drawn in [0, 10], and sets n; t and P.x are never reset, so every
run gives the same extreme. The second model moves at 4, so that the
simulation's points are the same on every run.
--- input
newXMLSystem3
<nta>
<declaration>clock t;
int[0,1] n;</declaration>
<template>
<name>P</name>
<declaration>clock x;</declaration>
<location id="a"><name>A</name><label kind="invariant">x &lt;= 10</label></location>
<location id="b"><name>B</name></location>
<init ref="a"/>
<transition><source ref="a"/><target ref="b"/><label kind="assignment">n = 1</label></transition>
</template>
<system>system P;</system>
</nta>
.
modelCheck
E[<=10; 3](max: (true ? P.x : P.x))
.
modelCheck
E[<=10; 3](max: (n == 0 ? P.x : P.x) + 1)
.
modelCheck
E[<=10; 3](max: (n == 0 ? P.x : t))
.
modelCheck
E[<=10; 3](max: (n == 0 ? P.x + 1 : t + 2))
.
modelCheck
E[<=10; 3](max: n == 0 ? P.x : t + 2)
.
modelCheck
E[<=10; 3](max: n == 0 ? P.x : 20)
.
modelCheck
E[<=10; 3](min: -t)
.
modelCheck
E[<=10; 3](max: t - P.x)
.
newXMLSystem3
<nta>
<declaration>clock t;
int[0,1] n;</declaration>
<template>
<name>P</name>
<declaration>clock x;</declaration>
<location id="a"><name>A</name><label kind="invariant">x &lt;= 4</label></location>
<location id="b"><name>B</name></location>
<init ref="a"/>
<transition><source ref="a"/><target ref="b"/><label kind="guard">x &gt;= 4</label><label kind="assignment">n = 1</label></transition>
</template>
<system>system P;</system>
</nta>
.
modelCheck
simulate 1 [<=10] {(true ? P.x : P.x), n == 0 ? P.x : t + 2, t - P.x, -t}
.
--- output
ok
.
ok
.
1
n 
.
t(0) t P.x 
.
P
P
.
.
.
ok
T
M (3 runs) E(max) = 10
\
R 10\
P 'Probability Density Distribution' 'max: true ? P..x : P..x' 'probability density'\
D 'density' b 0x0000FF 1 10 4..5036e+15 \
D 'average' pl 0x00DD00 2 10 0 10 4..5036e+15 \
C Runs: 3 in total, 3 displayed, 0 remaining..\
C Probability sums: 1 displayed, 0 remaining..\
C Minimum, maximum, average: 10, 10, 10..\
P 'Probability Distribution' 'max: true ? P..x : P..x' 'probability'\
D 'probability' b 0x0000FF 1 10 1 \
D 'average' pl 0x00DD00 2 10 0 10 1 \
C Runs: 3 in total, 3 displayed, 0 remaining..\
C Probability sums: 1 displayed, 0 remaining..\
C Minimum, maximum, average: 10, 10, 10..\
P 'Cumulative Probability Distribution' 'max: true ? P..x : P..x' 'probability'\
D 'cumulative' l 0x000000 2 10 0 10 1 \
D 'average' pl 0x00DD00 2 10 0 10 1 \
C Runs: 3 in total, 3 displayed, 0 remaining..\
C Probability sums: 1 displayed, 0 remaining..\
C Minimum, maximum, average: 10, 10, 10..\
P 'Cumulative Probability Confidence Intervals' 'max: true ? P..x : P..x' 'probability'\
D 'upper limit' k 0x0000DD 2 10 0..707598 10 1 \
D 'cumulative probability' l 0x000000 2 10 0 10 1 \
D 'lower limit' k 0xDD0000 2 10 0 10 0..292402 \
D 'average' pl 0x00DD00 2 10 0 10 1 \
C Parameters: α=0..05, ε=0..05, bucket width=2..22045e-16, bucket count=1..\
C Runs: 3 in total, 3 displayed, 0 remaining..\
C Probability sums: 1 displayed, 0 remaining..\
C Minimum, maximum, average: 10, 10, 10..\
P 'Frequency Histogram' 'max: true ? P..x : P..x' 'count'\
D 'count' b 0x0000FF 1 10 3 \
D 'average' pl 0x00DD00 2 10 0 10 3 \
C Runs: 3 in total, 3 displayed, 0 remaining..\
C Probability sums: 1 displayed, 0 remaining..\
C Minimum, maximum, average: 10, 10, 10..\
.
-1 0 
ok
T
M (3 runs) E(max) = 11
\
R 11\
P 'Probability Density Distribution' 'max: (n == 0 ? P..x : P..x) + 1' 'probability density'\
D 'density' b 0x0000FF 1 11 4..5036e+15 \
D 'average' pl 0x00DD00 2 11 0 11 4..5036e+15 \
C Runs: 3 in total, 3 displayed, 0 remaining..\
C Probability sums: 1 displayed, 0 remaining..\
C Minimum, maximum, average: 11, 11, 11..\
P 'Probability Distribution' 'max: (n == 0 ? P..x : P..x) + 1' 'probability'\
D 'probability' b 0x0000FF 1 11 1 \
D 'average' pl 0x00DD00 2 11 0 11 1 \
C Runs: 3 in total, 3 displayed, 0 remaining..\
C Probability sums: 1 displayed, 0 remaining..\
C Minimum, maximum, average: 11, 11, 11..\
P 'Cumulative Probability Distribution' 'max: (n == 0 ? P..x : P..x) + 1' 'probability'\
D 'cumulative' l 0x000000 2 11 0 11 1 \
D 'average' pl 0x00DD00 2 11 0 11 1 \
C Runs: 3 in total, 3 displayed, 0 remaining..\
C Probability sums: 1 displayed, 0 remaining..\
C Minimum, maximum, average: 11, 11, 11..\
P 'Cumulative Probability Confidence Intervals' 'max: (n == 0 ? P..x : P..x) + 1' 'probability'\
D 'upper limit' k 0x0000DD 2 11 0..707598 11 1 \
D 'cumulative probability' l 0x000000 2 11 0 11 1 \
D 'lower limit' k 0xDD0000 2 11 0 11 0..292402 \
D 'average' pl 0x00DD00 2 11 0 11 1 \
C Parameters: α=0..05, ε=0..05, bucket width=2..22045e-16, bucket count=1..\
C Runs: 3 in total, 3 displayed, 0 remaining..\
C Probability sums: 1 displayed, 0 remaining..\
C Minimum, maximum, average: 11, 11, 11..\
P 'Frequency Histogram' 'max: (n == 0 ? P..x : P..x) + 1' 'count'\
D 'count' b 0x0000FF 1 11 3 \
D 'average' pl 0x00DD00 2 11 0 11 3 \
C Runs: 3 in total, 3 displayed, 0 remaining..\
C Probability sums: 1 displayed, 0 remaining..\
C Minimum, maximum, average: 11, 11, 11..\
.
-1 0 
ok
T
M (3 runs) E(max) = 10
\
R 10\
P 'Probability Density Distribution' 'max: n == 0 ? P..x : t' 'probability density'\
D 'density' b 0x0000FF 1 10 4..5036e+15 \
D 'average' pl 0x00DD00 2 10 0 10 4..5036e+15 \
C Runs: 3 in total, 3 displayed, 0 remaining..\
C Probability sums: 1 displayed, 0 remaining..\
C Minimum, maximum, average: 10, 10, 10..\
P 'Probability Distribution' 'max: n == 0 ? P..x : t' 'probability'\
D 'probability' b 0x0000FF 1 10 1 \
D 'average' pl 0x00DD00 2 10 0 10 1 \
C Runs: 3 in total, 3 displayed, 0 remaining..\
C Probability sums: 1 displayed, 0 remaining..\
C Minimum, maximum, average: 10, 10, 10..\
P 'Cumulative Probability Distribution' 'max: n == 0 ? P..x : t' 'probability'\
D 'cumulative' l 0x000000 2 10 0 10 1 \
D 'average' pl 0x00DD00 2 10 0 10 1 \
C Runs: 3 in total, 3 displayed, 0 remaining..\
C Probability sums: 1 displayed, 0 remaining..\
C Minimum, maximum, average: 10, 10, 10..\
P 'Cumulative Probability Confidence Intervals' 'max: n == 0 ? P..x : t' 'probability'\
D 'upper limit' k 0x0000DD 2 10 0..707598 10 1 \
D 'cumulative probability' l 0x000000 2 10 0 10 1 \
D 'lower limit' k 0xDD0000 2 10 0 10 0..292402 \
D 'average' pl 0x00DD00 2 10 0 10 1 \
C Parameters: α=0..05, ε=0..05, bucket width=2..22045e-16, bucket count=1..\
C Runs: 3 in total, 3 displayed, 0 remaining..\
C Probability sums: 1 displayed, 0 remaining..\
C Minimum, maximum, average: 10, 10, 10..\
P 'Frequency Histogram' 'max: n == 0 ? P..x : t' 'count'\
D 'count' b 0x0000FF 1 10 3 \
D 'average' pl 0x00DD00 2 10 0 10 3 \
C Runs: 3 in total, 3 displayed, 0 remaining..\
C Probability sums: 1 displayed, 0 remaining..\
C Minimum, maximum, average: 10, 10, 10..\
.
-1 0 
ok
T
M (3 runs) E(max) = 12
\
R 12\
P 'Probability Density Distribution' 'max: n == 0 ? P..x + 1 : t + 2' 'probability density'\
D 'density' b 0x0000FF 1 12 4..5036e+15 \
D 'average' pl 0x00DD00 2 12 0 12 4..5036e+15 \
C Runs: 3 in total, 3 displayed, 0 remaining..\
C Probability sums: 1 displayed, 0 remaining..\
C Minimum, maximum, average: 12, 12, 12..\
P 'Probability Distribution' 'max: n == 0 ? P..x + 1 : t + 2' 'probability'\
D 'probability' b 0x0000FF 1 12 1 \
D 'average' pl 0x00DD00 2 12 0 12 1 \
C Runs: 3 in total, 3 displayed, 0 remaining..\
C Probability sums: 1 displayed, 0 remaining..\
C Minimum, maximum, average: 12, 12, 12..\
P 'Cumulative Probability Distribution' 'max: n == 0 ? P..x + 1 : t + 2' 'probability'\
D 'cumulative' l 0x000000 2 12 0 12 1 \
D 'average' pl 0x00DD00 2 12 0 12 1 \
C Runs: 3 in total, 3 displayed, 0 remaining..\
C Probability sums: 1 displayed, 0 remaining..\
C Minimum, maximum, average: 12, 12, 12..\
P 'Cumulative Probability Confidence Intervals' 'max: n == 0 ? P..x + 1 : t + 2' 'probability'\
D 'upper limit' k 0x0000DD 2 12 0..707598 12 1 \
D 'cumulative probability' l 0x000000 2 12 0 12 1 \
D 'lower limit' k 0xDD0000 2 12 0 12 0..292402 \
D 'average' pl 0x00DD00 2 12 0 12 1 \
C Parameters: α=0..05, ε=0..05, bucket width=2..22045e-16, bucket count=1..\
C Runs: 3 in total, 3 displayed, 0 remaining..\
C Probability sums: 1 displayed, 0 remaining..\
C Minimum, maximum, average: 12, 12, 12..\
P 'Frequency Histogram' 'max: n == 0 ? P..x + 1 : t + 2' 'count'\
D 'count' b 0x0000FF 1 12 3 \
D 'average' pl 0x00DD00 2 12 0 12 3 \
C Runs: 3 in total, 3 displayed, 0 remaining..\
C Probability sums: 1 displayed, 0 remaining..\
C Minimum, maximum, average: 12, 12, 12..\
.
-1 0 
ok
T
M (3 runs) E(max) = 12
\
R 12\
P 'Probability Density Distribution' 'max: n == 0 ? P..x : t + 2' 'probability density'\
D 'density' b 0x0000FF 1 12 4..5036e+15 \
D 'average' pl 0x00DD00 2 12 0 12 4..5036e+15 \
C Runs: 3 in total, 3 displayed, 0 remaining..\
C Probability sums: 1 displayed, 0 remaining..\
C Minimum, maximum, average: 12, 12, 12..\
P 'Probability Distribution' 'max: n == 0 ? P..x : t + 2' 'probability'\
D 'probability' b 0x0000FF 1 12 1 \
D 'average' pl 0x00DD00 2 12 0 12 1 \
C Runs: 3 in total, 3 displayed, 0 remaining..\
C Probability sums: 1 displayed, 0 remaining..\
C Minimum, maximum, average: 12, 12, 12..\
P 'Cumulative Probability Distribution' 'max: n == 0 ? P..x : t + 2' 'probability'\
D 'cumulative' l 0x000000 2 12 0 12 1 \
D 'average' pl 0x00DD00 2 12 0 12 1 \
C Runs: 3 in total, 3 displayed, 0 remaining..\
C Probability sums: 1 displayed, 0 remaining..\
C Minimum, maximum, average: 12, 12, 12..\
P 'Cumulative Probability Confidence Intervals' 'max: n == 0 ? P..x : t + 2' 'probability'\
D 'upper limit' k 0x0000DD 2 12 0..707598 12 1 \
D 'cumulative probability' l 0x000000 2 12 0 12 1 \
D 'lower limit' k 0xDD0000 2 12 0 12 0..292402 \
D 'average' pl 0x00DD00 2 12 0 12 1 \
C Parameters: α=0..05, ε=0..05, bucket width=2..22045e-16, bucket count=1..\
C Runs: 3 in total, 3 displayed, 0 remaining..\
C Probability sums: 1 displayed, 0 remaining..\
C Minimum, maximum, average: 12, 12, 12..\
P 'Frequency Histogram' 'max: n == 0 ? P..x : t + 2' 'count'\
D 'count' b 0x0000FF 1 12 3 \
D 'average' pl 0x00DD00 2 12 0 12 3 \
C Runs: 3 in total, 3 displayed, 0 remaining..\
C Probability sums: 1 displayed, 0 remaining..\
C Minimum, maximum, average: 12, 12, 12..\
.
-1 0 
ok
T
M (3 runs) E(max) = 20
\
R 20\
P 'Probability Density Distribution' 'max: n == 0 ? P..x : 20' 'probability density'\
D 'density' b 0x0000FF 1 20 4..5036e+15 \
D 'average' pl 0x00DD00 2 20 0 20 4..5036e+15 \
C Runs: 3 in total, 3 displayed, 0 remaining..\
C Probability sums: 1 displayed, 0 remaining..\
C Minimum, maximum, average: 20, 20, 20..\
P 'Probability Distribution' 'max: n == 0 ? P..x : 20' 'probability'\
D 'probability' b 0x0000FF 1 20 1 \
D 'average' pl 0x00DD00 2 20 0 20 1 \
C Runs: 3 in total, 3 displayed, 0 remaining..\
C Probability sums: 1 displayed, 0 remaining..\
C Minimum, maximum, average: 20, 20, 20..\
P 'Cumulative Probability Distribution' 'max: n == 0 ? P..x : 20' 'probability'\
D 'cumulative' l 0x000000 2 20 0 20 1 \
D 'average' pl 0x00DD00 2 20 0 20 1 \
C Runs: 3 in total, 3 displayed, 0 remaining..\
C Probability sums: 1 displayed, 0 remaining..\
C Minimum, maximum, average: 20, 20, 20..\
P 'Cumulative Probability Confidence Intervals' 'max: n == 0 ? P..x : 20' 'probability'\
D 'upper limit' k 0x0000DD 2 20 0..707598 20 1 \
D 'cumulative probability' l 0x000000 2 20 0 20 1 \
D 'lower limit' k 0xDD0000 2 20 0 20 0..292402 \
D 'average' pl 0x00DD00 2 20 0 20 1 \
C Parameters: α=0..05, ε=0..05, bucket width=2..22045e-16, bucket count=1..\
C Runs: 3 in total, 3 displayed, 0 remaining..\
C Probability sums: 1 displayed, 0 remaining..\
C Minimum, maximum, average: 20, 20, 20..\
P 'Frequency Histogram' 'max: n == 0 ? P..x : 20' 'count'\
D 'count' b 0x0000FF 1 20 3 \
D 'average' pl 0x00DD00 2 20 0 20 3 \
C Runs: 3 in total, 3 displayed, 0 remaining..\
C Probability sums: 1 displayed, 0 remaining..\
C Minimum, maximum, average: 20, 20, 20..\
.
-1 0 
ok
T
M (3 runs) E(min) = -10
\
R -10\
P 'Probability Density Distribution' 'min: -t' 'probability density'\
D 'density' b 0x0000FF 1 -10 4..5036e+15 \
D 'average' pl 0x00DD00 2 -10 0 -10 4..5036e+15 \
C Runs: 3 in total, 3 displayed, 0 remaining..\
C Probability sums: 1 displayed, 0 remaining..\
C Minimum, maximum, average: -10, -10, -10..\
P 'Probability Distribution' 'min: -t' 'probability'\
D 'probability' b 0x0000FF 1 -10 1 \
D 'average' pl 0x00DD00 2 -10 0 -10 1 \
C Runs: 3 in total, 3 displayed, 0 remaining..\
C Probability sums: 1 displayed, 0 remaining..\
C Minimum, maximum, average: -10, -10, -10..\
P 'Cumulative Probability Distribution' 'min: -t' 'probability'\
D 'cumulative' l 0x000000 2 -10 0 -10 1 \
D 'average' pl 0x00DD00 2 -10 0 -10 1 \
C Runs: 3 in total, 3 displayed, 0 remaining..\
C Probability sums: 1 displayed, 0 remaining..\
C Minimum, maximum, average: -10, -10, -10..\
P 'Cumulative Probability Confidence Intervals' 'min: -t' 'probability'\
D 'upper limit' k 0x0000DD 2 -10 0..707598 -10 1 \
D 'cumulative probability' l 0x000000 2 -10 0 -10 1 \
D 'lower limit' k 0xDD0000 2 -10 0 -10 0..292402 \
D 'average' pl 0x00DD00 2 -10 0 -10 1 \
C Parameters: α=0..05, ε=0..05, bucket width=2..22045e-16, bucket count=1..\
C Runs: 3 in total, 3 displayed, 0 remaining..\
C Probability sums: 1 displayed, 0 remaining..\
C Minimum, maximum, average: -10, -10, -10..\
P 'Frequency Histogram' 'min: -t' 'count'\
D 'count' b 0x0000FF 1 -10 3 \
D 'average' pl 0x00DD00 2 -10 0 -10 3 \
C Runs: 3 in total, 3 displayed, 0 remaining..\
C Probability sums: 1 displayed, 0 remaining..\
C Minimum, maximum, average: -10, -10, -10..\
.
-1 0 
ok
T
M (3 runs) E(max) = 0
\
R 0\
P 'Probability Density Distribution' 'max: t - P..x' 'probability density'\
D 'density' b 0x0000FF 1 0 4..5036e+15 \
D 'average' pl 0x00DD00 2 0 0 0 4..5036e+15 \
C Runs: 3 in total, 3 displayed, 0 remaining..\
C Probability sums: 1 displayed, 0 remaining..\
C Minimum, maximum, average: 0, 0, 0..\
P 'Probability Distribution' 'max: t - P..x' 'probability'\
D 'probability' b 0x0000FF 1 0 1 \
D 'average' pl 0x00DD00 2 0 0 0 1 \
C Runs: 3 in total, 3 displayed, 0 remaining..\
C Probability sums: 1 displayed, 0 remaining..\
C Minimum, maximum, average: 0, 0, 0..\
P 'Cumulative Probability Distribution' 'max: t - P..x' 'probability'\
D 'cumulative' l 0x000000 2 0 0 2..22045e-16 1 \
D 'average' pl 0x00DD00 2 0 0 0 1 \
C Runs: 3 in total, 3 displayed, 0 remaining..\
C Probability sums: 1 displayed, 0 remaining..\
C Minimum, maximum, average: 0, 0, 0..\
P 'Cumulative Probability Confidence Intervals' 'max: t - P..x' 'probability'\
D 'upper limit' k 0x0000DD 2 0 0..707598 2..22045e-16 1 \
D 'cumulative probability' l 0x000000 2 0 0 2..22045e-16 1 \
D 'lower limit' k 0xDD0000 2 0 0 2..22045e-16 0..292402 \
D 'average' pl 0x00DD00 2 0 0 0 1 \
C Parameters: α=0..05, ε=0..05, bucket width=2..22045e-16, bucket count=1..\
C Runs: 3 in total, 3 displayed, 0 remaining..\
C Probability sums: 1 displayed, 0 remaining..\
C Minimum, maximum, average: 0, 0, 0..\
P 'Frequency Histogram' 'max: t - P..x' 'count'\
D 'count' b 0x0000FF 1 0 3 \
D 'average' pl 0x00DD00 2 0 0 0 3 \
C Runs: 3 in total, 3 displayed, 0 remaining..\
C Probability sums: 1 displayed, 0 remaining..\
C Minimum, maximum, average: 0, 0, 0..\
.
-1 0 
ok
.
1
n 
.
t(0) t P.x 
.
P
P
.
.
.
ok
T
P 'Simulations (1)' 'time' 'value'\
D 'true ? P..x : P..x' l 0xff0000 2 0 0 10 10 \
D 'n == 0 ? P..x : t + 2' l 0x72e400 4 0 0 4 4 4 6 10 12 \
D 't - P..x' l 0x00b4b4 2 0 0 10 0 \
D '-t' l 0x7200e4 2 0 -0 10 -10 \
.
-1 0 
