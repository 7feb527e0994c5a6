Expected maxima and minima: each step of Ticks waits 1 and counts in n,
so n is the time at every step start and every run gives the same sample.
The states a run goes on from count, and the one the last step of a step
bound reaches; not the one past the time bound. A maximum also counts the
values where delays end and on the bound: x reaches 1 before each reset.
A time-lock is the answer
E with its report alone.
--- input
newXMLSystem2
<nta>
<declaration>clock x; int[0,100] n;</declaration>
<template>
<name>A</name>
<location id="a"><name>L</name><label kind="invariant">x &lt;= 1</label></location>
<init ref="a"/>
<transition><source ref="a"/><target ref="a"/><label kind="guard">x &gt;= 1</label><label kind="assignment">n = n + 1, x = 0</label></transition>
</template>
<system>system A;</system>
</nta>
.
modelCheck
E[<=10; 5](max: n)
.
modelCheck
E[<=10; 5](min: n)
.
modelCheck
E[#<=3; 4](max: n)
.
modelCheck
E[<=10; 5](max: x)
.
newXMLSystem2
<nta>
<declaration>clock x; int[0,100] n;</declaration>
<template>
<name>A</name>
<location id="a"><name>L</name><label kind="invariant">x &lt;= 5</label></location>
<init ref="a"/>
</template>
<system>system A;</system>
</nta>
.
modelCheck
E[<=10; 5](max: n)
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
A
A
.
.
ok
T
M (5 runs) E(max) = 10
\
R 10\
P 'Probability Density Distribution' 'max: n' 'probability density'\
D 'density' b 0x0000FF 1 10 4..5036e+15 \
D 'average' pl 0x00DD00 2 10 0 10 4..5036e+15 \
C Runs: 5 in total, 5 displayed, 0 remaining..\
C Probability sums: 1 displayed, 0 remaining..\
C Minimum, maximum, average: 10, 10, 10..\
P 'Probability Distribution' 'max: n' 'probability'\
D 'probability' b 0x0000FF 1 10 1 \
D 'average' pl 0x00DD00 2 10 0 10 1 \
C Runs: 5 in total, 5 displayed, 0 remaining..\
C Probability sums: 1 displayed, 0 remaining..\
C Minimum, maximum, average: 10, 10, 10..\
P 'Cumulative Probability Distribution' 'max: n' 'probability'\
D 'cumulative' l 0x000000 2 10 0 10 1 \
D 'average' pl 0x00DD00 2 10 0 10 1 \
C Runs: 5 in total, 5 displayed, 0 remaining..\
C Probability sums: 1 displayed, 0 remaining..\
C Minimum, maximum, average: 10, 10, 10..\
P 'Cumulative Probability Confidence Intervals' 'max: n' 'probability'\
D 'upper limit' k 0x0000DD 2 10 0..521824 10 1 \
D 'cumulative probability' l 0x000000 2 10 0 10 1 \
D 'lower limit' k 0xDD0000 2 10 0 10 0..478176 \
D 'average' pl 0x00DD00 2 10 0 10 1 \
C Parameters: α=0..05, ε=0..05, bucket width=2..22045e-16, bucket count=1..\
C Runs: 5 in total, 5 displayed, 0 remaining..\
C Probability sums: 1 displayed, 0 remaining..\
C Minimum, maximum, average: 10, 10, 10..\
P 'Frequency Histogram' 'max: n' 'count'\
D 'count' b 0x0000FF 1 10 5 \
D 'average' pl 0x00DD00 2 10 0 10 5 \
C Runs: 5 in total, 5 displayed, 0 remaining..\
C Probability sums: 1 displayed, 0 remaining..\
C Minimum, maximum, average: 10, 10, 10..\
.
-1 0 
ok
T
M (5 runs) E(min) = 0
\
R 0\
P 'Probability Density Distribution' 'min: n' 'probability density'\
D 'density' b 0x0000FF 1 0 4..5036e+15 \
D 'average' pl 0x00DD00 2 0 0 0 4..5036e+15 \
C Runs: 5 in total, 5 displayed, 0 remaining..\
C Probability sums: 1 displayed, 0 remaining..\
C Minimum, maximum, average: 0, 0, 0..\
P 'Probability Distribution' 'min: n' 'probability'\
D 'probability' b 0x0000FF 1 0 1 \
D 'average' pl 0x00DD00 2 0 0 0 1 \
C Runs: 5 in total, 5 displayed, 0 remaining..\
C Probability sums: 1 displayed, 0 remaining..\
C Minimum, maximum, average: 0, 0, 0..\
P 'Cumulative Probability Distribution' 'min: n' 'probability'\
D 'cumulative' l 0x000000 2 0 0 2..22045e-16 1 \
D 'average' pl 0x00DD00 2 0 0 0 1 \
C Runs: 5 in total, 5 displayed, 0 remaining..\
C Probability sums: 1 displayed, 0 remaining..\
C Minimum, maximum, average: 0, 0, 0..\
P 'Cumulative Probability Confidence Intervals' 'min: n' 'probability'\
D 'upper limit' k 0x0000DD 2 0 0..521824 2..22045e-16 1 \
D 'cumulative probability' l 0x000000 2 0 0 2..22045e-16 1 \
D 'lower limit' k 0xDD0000 2 0 0 2..22045e-16 0..478176 \
D 'average' pl 0x00DD00 2 0 0 0 1 \
C Parameters: α=0..05, ε=0..05, bucket width=2..22045e-16, bucket count=1..\
C Runs: 5 in total, 5 displayed, 0 remaining..\
C Probability sums: 1 displayed, 0 remaining..\
C Minimum, maximum, average: 0, 0, 0..\
P 'Frequency Histogram' 'min: n' 'count'\
D 'count' b 0x0000FF 1 0 5 \
D 'average' pl 0x00DD00 2 0 0 0 5 \
C Runs: 5 in total, 5 displayed, 0 remaining..\
C Probability sums: 1 displayed, 0 remaining..\
C Minimum, maximum, average: 0, 0, 0..\
.
-1 0 
ok
T
M (4 runs) E(max) = 3
\
R 3\
P 'Probability Density Distribution' 'max: n' 'probability density'\
D 'density' b 0x0000FF 1 3 4..5036e+15 \
D 'average' pl 0x00DD00 2 3 0 3 4..5036e+15 \
C Runs: 4 in total, 4 displayed, 0 remaining..\
C Probability sums: 1 displayed, 0 remaining..\
C Minimum, maximum, average: 3, 3, 3..\
P 'Probability Distribution' 'max: n' 'probability'\
D 'probability' b 0x0000FF 1 3 1 \
D 'average' pl 0x00DD00 2 3 0 3 1 \
C Runs: 4 in total, 4 displayed, 0 remaining..\
C Probability sums: 1 displayed, 0 remaining..\
C Minimum, maximum, average: 3, 3, 3..\
P 'Cumulative Probability Distribution' 'max: n' 'probability'\
D 'cumulative' l 0x000000 2 3 0 3 1 \
D 'average' pl 0x00DD00 2 3 0 3 1 \
C Runs: 4 in total, 4 displayed, 0 remaining..\
C Probability sums: 1 displayed, 0 remaining..\
C Minimum, maximum, average: 3, 3, 3..\
P 'Cumulative Probability Confidence Intervals' 'max: n' 'probability'\
D 'upper limit' k 0x0000DD 2 3 0..602365 3 1 \
D 'cumulative probability' l 0x000000 2 3 0 3 1 \
D 'lower limit' k 0xDD0000 2 3 0 3 0..397635 \
D 'average' pl 0x00DD00 2 3 0 3 1 \
C Parameters: α=0..05, ε=0..05, bucket width=2..22045e-16, bucket count=1..\
C Runs: 4 in total, 4 displayed, 0 remaining..\
C Probability sums: 1 displayed, 0 remaining..\
C Minimum, maximum, average: 3, 3, 3..\
P 'Frequency Histogram' 'max: n' 'count'\
D 'count' b 0x0000FF 1 3 4 \
D 'average' pl 0x00DD00 2 3 0 3 4 \
C Runs: 4 in total, 4 displayed, 0 remaining..\
C Probability sums: 1 displayed, 0 remaining..\
C Minimum, maximum, average: 3, 3, 3..\
.
-1 0 
ok
T
M (5 runs) E(max) = 1
\
R 1\
P 'Probability Density Distribution' 'max: x' 'probability density'\
D 'density' b 0x0000FF 1 1 4..5036e+15 \
D 'average' pl 0x00DD00 2 1 0 1 4..5036e+15 \
C Runs: 5 in total, 5 displayed, 0 remaining..\
C Probability sums: 1 displayed, 0 remaining..\
C Minimum, maximum, average: 1, 1, 1..\
P 'Probability Distribution' 'max: x' 'probability'\
D 'probability' b 0x0000FF 1 1 1 \
D 'average' pl 0x00DD00 2 1 0 1 1 \
C Runs: 5 in total, 5 displayed, 0 remaining..\
C Probability sums: 1 displayed, 0 remaining..\
C Minimum, maximum, average: 1, 1, 1..\
P 'Cumulative Probability Distribution' 'max: x' 'probability'\
D 'cumulative' l 0x000000 2 1 0 1 1 \
D 'average' pl 0x00DD00 2 1 0 1 1 \
C Runs: 5 in total, 5 displayed, 0 remaining..\
C Probability sums: 1 displayed, 0 remaining..\
C Minimum, maximum, average: 1, 1, 1..\
P 'Cumulative Probability Confidence Intervals' 'max: x' 'probability'\
D 'upper limit' k 0x0000DD 2 1 0..521824 1 1 \
D 'cumulative probability' l 0x000000 2 1 0 1 1 \
D 'lower limit' k 0xDD0000 2 1 0 1 0..478176 \
D 'average' pl 0x00DD00 2 1 0 1 1 \
C Parameters: α=0..05, ε=0..05, bucket width=2..22045e-16, bucket count=1..\
C Runs: 5 in total, 5 displayed, 0 remaining..\
C Probability sums: 1 displayed, 0 remaining..\
C Minimum, maximum, average: 1, 1, 1..\
P 'Frequency Histogram' 'max: x' 'count'\
D 'count' b 0x0000FF 1 1 5 \
D 'average' pl 0x00DD00 2 1 0 1 5 \
C Runs: 5 in total, 5 displayed, 0 remaining..\
C Probability sums: 1 displayed, 0 remaining..\
C Minimum, maximum, average: 1, 1, 1..\
.
-1 0 
ok
.
1
n 
.
t(0) x 
.
A
A
.
.
ok
E
M Location A..L
[ x=5 #time=5 ]
n=0 
is time-locked..
\
.
-1 0 
