Probability estimates on random runs of a model whose every step waits 1
and counts in n: every run reaches n >= 5 at time 5 and after 5 steps, so
each estimate is 0 or 1 whatever the draws. A predicate reached at the
bound counts and one reached a step later does not; samples are taken only
from runs that reach the predicate, so an always query that is never
violated and an estimate of 0 draw no plot. 'p U q' stops a run where p
fails.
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
Pr[<=10](<> n >= 5)
.
modelCheck
Pr[<=4](<> n >= 5)
.
modelCheck
Pr[<=5](<> n >= 5)
.
modelCheck
Pr[#<=5](<> n >= 5)
.
modelCheck
Pr[<=10]([] n <= 20)
.
modelCheck
Pr[<=10](n < 10 U n >= 5)
.
modelCheck
Pr[<=10](n < 3 U n >= 5)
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
M (738 runs) Pr(<> ......) in [0..95,1]
with confidence 0..95..
\
R [0..95,1]\
P 'Probability Density Distribution' 'run duration in time' 'probability density'\
D 'density' b 0x0000FF 1 5 4..5036e+15 \
D 'average' pl 0x00DD00 2 5 0 5 4..5036e+15 \
C Runs: 738 in total, 738 displayed, 0 remaining..\
C Probability sums: 1 displayed, 0 remaining..\
C Minimum, maximum, average: 5, 5, 5..\
P 'Probability Density Confidence Intervals' 'run duration in time' 'probability density'\
D 'upper limit' b 0xA0A0FF 1 5 4..5036e+15 \
D 'lower limit' b 0x0000FF 1 5 4..48114e+15 \
D 'average' pl 0x00DD00 2 5 0 5 4..5036e+15 \
C Parameters: α=0..05, ε=0..05, bucket width=2..22045e-16, bucket count=1..\
C Runs: 738 in total, 738 displayed, 0 remaining..\
C Probability sums: 1 displayed, 0 remaining..\
C Minimum, maximum, average: 5, 5, 5..\
P 'Probability Distribution' 'run duration in time' 'probability'\
D 'probability' b 0x0000FF 1 5 1 \
D 'average' pl 0x00DD00 2 5 0 5 1 \
C Runs: 738 in total, 738 displayed, 0 remaining..\
C Probability sums: 1 displayed, 0 remaining..\
C Minimum, maximum, average: 5, 5, 5..\
P 'Probability Confidence Intervals' 'run duration in time' 'probability'\
D 'upper limit' b 0xA0A0FF 1 5 1 \
D 'lower limit' b 0x0000FF 1 5 0..995014 \
D 'average' pl 0x00DD00 2 5 0 5 1 \
C Parameters: α=0..05, ε=0..05, bucket width=2..22045e-16, bucket count=1..\
C Runs: 738 in total, 738 displayed, 0 remaining..\
C Probability sums: 1 displayed, 0 remaining..\
C Minimum, maximum, average: 5, 5, 5..\
P 'Cumulative Probability Distribution' 'run duration in time' 'probability'\
D 'cumulative' l 0x000000 2 5 0 5 1 \
D 'average' pl 0x00DD00 2 5 0 5 1 \
C Runs: 738 in total, 738 displayed, 0 remaining..\
C Probability sums: 1 displayed, 0 remaining..\
C Minimum, maximum, average: 5, 5, 5..\
P 'Cumulative Probability Confidence Intervals' 'run duration in time' 'probability'\
D 'upper limit' k 0x0000DD 2 5 0..00498601 5 1 \
D 'cumulative probability' l 0x000000 2 5 0 5 1 \
D 'lower limit' k 0xDD0000 2 5 0 5 0..995014 \
D 'average' pl 0x00DD00 2 5 0 5 1 \
C Parameters: α=0..05, ε=0..05, bucket width=2..22045e-16, bucket count=1..\
C Runs: 738 in total, 738 displayed, 0 remaining..\
C Probability sums: 1 displayed, 0 remaining..\
C Minimum, maximum, average: 5, 5, 5..\
P 'Frequency Histogram' 'run duration in time' 'count'\
D 'count' b 0x0000FF 1 5 738 \
D 'average' pl 0x00DD00 2 5 0 5 738 \
C Runs: 738 in total, 738 displayed, 0 remaining..\
C Probability sums: 1 displayed, 0 remaining..\
C Minimum, maximum, average: 5, 5, 5..\
.
-1 0 
ok
T
M (738 runs) Pr(<> ......) in [0,0..05]
with confidence 0..95..
\
R [0,0..05]\
.
-1 0 
ok
T
M (738 runs) Pr(<> ......) in [0..95,1]
with confidence 0..95..
\
R [0..95,1]\
P 'Probability Density Distribution' 'run duration in time' 'probability density'\
D 'density' b 0x0000FF 1 5 4..5036e+15 \
D 'average' pl 0x00DD00 2 5 0 5 4..5036e+15 \
C Runs: 738 in total, 738 displayed, 0 remaining..\
C Probability sums: 1 displayed, 0 remaining..\
C Minimum, maximum, average: 5, 5, 5..\
P 'Probability Density Confidence Intervals' 'run duration in time' 'probability density'\
D 'upper limit' b 0xA0A0FF 1 5 4..5036e+15 \
D 'lower limit' b 0x0000FF 1 5 4..48114e+15 \
D 'average' pl 0x00DD00 2 5 0 5 4..5036e+15 \
C Parameters: α=0..05, ε=0..05, bucket width=2..22045e-16, bucket count=1..\
C Runs: 738 in total, 738 displayed, 0 remaining..\
C Probability sums: 1 displayed, 0 remaining..\
C Minimum, maximum, average: 5, 5, 5..\
P 'Probability Distribution' 'run duration in time' 'probability'\
D 'probability' b 0x0000FF 1 5 1 \
D 'average' pl 0x00DD00 2 5 0 5 1 \
C Runs: 738 in total, 738 displayed, 0 remaining..\
C Probability sums: 1 displayed, 0 remaining..\
C Minimum, maximum, average: 5, 5, 5..\
P 'Probability Confidence Intervals' 'run duration in time' 'probability'\
D 'upper limit' b 0xA0A0FF 1 5 1 \
D 'lower limit' b 0x0000FF 1 5 0..995014 \
D 'average' pl 0x00DD00 2 5 0 5 1 \
C Parameters: α=0..05, ε=0..05, bucket width=2..22045e-16, bucket count=1..\
C Runs: 738 in total, 738 displayed, 0 remaining..\
C Probability sums: 1 displayed, 0 remaining..\
C Minimum, maximum, average: 5, 5, 5..\
P 'Cumulative Probability Distribution' 'run duration in time' 'probability'\
D 'cumulative' l 0x000000 2 5 0 5 1 \
D 'average' pl 0x00DD00 2 5 0 5 1 \
C Runs: 738 in total, 738 displayed, 0 remaining..\
C Probability sums: 1 displayed, 0 remaining..\
C Minimum, maximum, average: 5, 5, 5..\
P 'Cumulative Probability Confidence Intervals' 'run duration in time' 'probability'\
D 'upper limit' k 0x0000DD 2 5 0..00498601 5 1 \
D 'cumulative probability' l 0x000000 2 5 0 5 1 \
D 'lower limit' k 0xDD0000 2 5 0 5 0..995014 \
D 'average' pl 0x00DD00 2 5 0 5 1 \
C Parameters: α=0..05, ε=0..05, bucket width=2..22045e-16, bucket count=1..\
C Runs: 738 in total, 738 displayed, 0 remaining..\
C Probability sums: 1 displayed, 0 remaining..\
C Minimum, maximum, average: 5, 5, 5..\
P 'Frequency Histogram' 'run duration in time' 'count'\
D 'count' b 0x0000FF 1 5 738 \
D 'average' pl 0x00DD00 2 5 0 5 738 \
C Runs: 738 in total, 738 displayed, 0 remaining..\
C Probability sums: 1 displayed, 0 remaining..\
C Minimum, maximum, average: 5, 5, 5..\
.
-1 0 
ok
T
M (738 runs) Pr(<> ......) in [0..95,1]
with confidence 0..95..
\
R [0..95,1]\
P 'Probability Density Distribution' 'run length in steps' 'probability density'\
D 'density' b 0x0000FF 1 5 4..5036e+15 \
D 'average' pl 0x00DD00 2 5 0 5 4..5036e+15 \
C Runs: 738 in total, 738 displayed, 0 remaining..\
C Probability sums: 1 displayed, 0 remaining..\
C Minimum, maximum, average: 5, 5, 5..\
P 'Probability Density Confidence Intervals' 'run length in steps' 'probability density'\
D 'upper limit' b 0xA0A0FF 1 5 4..5036e+15 \
D 'lower limit' b 0x0000FF 1 5 4..48114e+15 \
D 'average' pl 0x00DD00 2 5 0 5 4..5036e+15 \
C Parameters: α=0..05, ε=0..05, bucket width=2..22045e-16, bucket count=1..\
C Runs: 738 in total, 738 displayed, 0 remaining..\
C Probability sums: 1 displayed, 0 remaining..\
C Minimum, maximum, average: 5, 5, 5..\
P 'Probability Distribution' 'run length in steps' 'probability'\
D 'probability' b 0x0000FF 1 5 1 \
D 'average' pl 0x00DD00 2 5 0 5 1 \
C Runs: 738 in total, 738 displayed, 0 remaining..\
C Probability sums: 1 displayed, 0 remaining..\
C Minimum, maximum, average: 5, 5, 5..\
P 'Probability Confidence Intervals' 'run length in steps' 'probability'\
D 'upper limit' b 0xA0A0FF 1 5 1 \
D 'lower limit' b 0x0000FF 1 5 0..995014 \
D 'average' pl 0x00DD00 2 5 0 5 1 \
C Parameters: α=0..05, ε=0..05, bucket width=2..22045e-16, bucket count=1..\
C Runs: 738 in total, 738 displayed, 0 remaining..\
C Probability sums: 1 displayed, 0 remaining..\
C Minimum, maximum, average: 5, 5, 5..\
P 'Cumulative Probability Distribution' 'run length in steps' 'probability'\
D 'cumulative' l 0x000000 2 5 0 5 1 \
D 'average' pl 0x00DD00 2 5 0 5 1 \
C Runs: 738 in total, 738 displayed, 0 remaining..\
C Probability sums: 1 displayed, 0 remaining..\
C Minimum, maximum, average: 5, 5, 5..\
P 'Cumulative Probability Confidence Intervals' 'run length in steps' 'probability'\
D 'upper limit' k 0x0000DD 2 5 0..00498601 5 1 \
D 'cumulative probability' l 0x000000 2 5 0 5 1 \
D 'lower limit' k 0xDD0000 2 5 0 5 0..995014 \
D 'average' pl 0x00DD00 2 5 0 5 1 \
C Parameters: α=0..05, ε=0..05, bucket width=2..22045e-16, bucket count=1..\
C Runs: 738 in total, 738 displayed, 0 remaining..\
C Probability sums: 1 displayed, 0 remaining..\
C Minimum, maximum, average: 5, 5, 5..\
P 'Frequency Histogram' 'run length in steps' 'count'\
D 'count' b 0x0000FF 1 5 738 \
D 'average' pl 0x00DD00 2 5 0 5 738 \
C Runs: 738 in total, 738 displayed, 0 remaining..\
C Probability sums: 1 displayed, 0 remaining..\
C Minimum, maximum, average: 5, 5, 5..\
.
-1 0 
ok
T
M (738 runs) Pr([] ......) in [0..95,1]
with confidence 0..95..
\
R [0..95,1]\
.
-1 0 
ok
T
M (738 runs) Pr(<> ......) in [0..95,1]
with confidence 0..95..
\
R [0..95,1]\
P 'Probability Density Distribution' 'run duration in time' 'probability density'\
D 'density' b 0x0000FF 1 5 4..5036e+15 \
D 'average' pl 0x00DD00 2 5 0 5 4..5036e+15 \
C Runs: 738 in total, 738 displayed, 0 remaining..\
C Probability sums: 1 displayed, 0 remaining..\
C Minimum, maximum, average: 5, 5, 5..\
P 'Probability Density Confidence Intervals' 'run duration in time' 'probability density'\
D 'upper limit' b 0xA0A0FF 1 5 4..5036e+15 \
D 'lower limit' b 0x0000FF 1 5 4..48114e+15 \
D 'average' pl 0x00DD00 2 5 0 5 4..5036e+15 \
C Parameters: α=0..05, ε=0..05, bucket width=2..22045e-16, bucket count=1..\
C Runs: 738 in total, 738 displayed, 0 remaining..\
C Probability sums: 1 displayed, 0 remaining..\
C Minimum, maximum, average: 5, 5, 5..\
P 'Probability Distribution' 'run duration in time' 'probability'\
D 'probability' b 0x0000FF 1 5 1 \
D 'average' pl 0x00DD00 2 5 0 5 1 \
C Runs: 738 in total, 738 displayed, 0 remaining..\
C Probability sums: 1 displayed, 0 remaining..\
C Minimum, maximum, average: 5, 5, 5..\
P 'Probability Confidence Intervals' 'run duration in time' 'probability'\
D 'upper limit' b 0xA0A0FF 1 5 1 \
D 'lower limit' b 0x0000FF 1 5 0..995014 \
D 'average' pl 0x00DD00 2 5 0 5 1 \
C Parameters: α=0..05, ε=0..05, bucket width=2..22045e-16, bucket count=1..\
C Runs: 738 in total, 738 displayed, 0 remaining..\
C Probability sums: 1 displayed, 0 remaining..\
C Minimum, maximum, average: 5, 5, 5..\
P 'Cumulative Probability Distribution' 'run duration in time' 'probability'\
D 'cumulative' l 0x000000 2 5 0 5 1 \
D 'average' pl 0x00DD00 2 5 0 5 1 \
C Runs: 738 in total, 738 displayed, 0 remaining..\
C Probability sums: 1 displayed, 0 remaining..\
C Minimum, maximum, average: 5, 5, 5..\
P 'Cumulative Probability Confidence Intervals' 'run duration in time' 'probability'\
D 'upper limit' k 0x0000DD 2 5 0..00498601 5 1 \
D 'cumulative probability' l 0x000000 2 5 0 5 1 \
D 'lower limit' k 0xDD0000 2 5 0 5 0..995014 \
D 'average' pl 0x00DD00 2 5 0 5 1 \
C Parameters: α=0..05, ε=0..05, bucket width=2..22045e-16, bucket count=1..\
C Runs: 738 in total, 738 displayed, 0 remaining..\
C Probability sums: 1 displayed, 0 remaining..\
C Minimum, maximum, average: 5, 5, 5..\
P 'Frequency Histogram' 'run duration in time' 'count'\
D 'count' b 0x0000FF 1 5 738 \
D 'average' pl 0x00DD00 2 5 0 5 738 \
C Runs: 738 in total, 738 displayed, 0 remaining..\
C Probability sums: 1 displayed, 0 remaining..\
C Minimum, maximum, average: 5, 5, 5..\
.
-1 0 
ok
T
M (738 runs) Pr(<> ......) in [0,0..05]
with confidence 0..95..
\
R [0,0..05]\
.
-1 0 
