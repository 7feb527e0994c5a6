Timed formulas on random runs of a model whose process ticks once per time
unit, counting in n: each of the 738 runs (alpha 0.05, epsilon 0.05) is
decided by rewriting the formula after every step. The until is decided at
the start of the step from time 3, so every duration is 3; with a window
that closes at 2 no run satisfies it, which gives the estimate line alone;
the next step of X starts at time 1; the release breaks once n passes 1.
An epsilon of 1e-6 asks for too many runs; the next query answers.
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
MITL ((n >= 0) U[0;5] (n >= 3))
.
modelCheck
MITL ((n >= 0) U[0;2] (n >= 3))
.
modelCheck
MITL (X (n == 1))
.
modelCheck
MITL ((n >= 9) R[0;3] (n <= 1))
.
setOptions
statistical 0.01 0.01 0.05 0.05 0.000001 0.9 1.1 0 0 4000 0.01
.
modelCheck
MITL (X (n == 1))
.
setOptions
statistical 0.01 0.01 0.05 0.05 0.05 0.9 1.1 0 0 4000 0.01
.
modelCheck
MITL (X (n == 1))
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
M (738 runs) Pr(MITL ) in [0..95,1]
with confidence 0..95..
\
R [0..95,1]\
P 'Probability Density Distribution' 'time of the step that decided the formula' 'probability density'\
D 'density' b 0x0000FF 1 3 4..5036e+15 \
D 'average' pl 0x00DD00 2 3 0 3 4..5036e+15 \
C Runs: 738 in total, 738 displayed, 0 remaining..\
C Probability sums: 1 displayed, 0 remaining..\
C Minimum, maximum, average: 3, 3, 3..\
P 'Probability Distribution' 'time of the step that decided the formula' 'probability'\
D 'probability' b 0x0000FF 1 3 1 \
D 'average' pl 0x00DD00 2 3 0 3 1 \
C Runs: 738 in total, 738 displayed, 0 remaining..\
C Probability sums: 1 displayed, 0 remaining..\
C Minimum, maximum, average: 3, 3, 3..\
P 'Cumulative Probability Distribution' 'time of the step that decided the formula' 'probability'\
D 'cumulative' l 0x000000 2 3 0 3 1 \
D 'average' pl 0x00DD00 2 3 0 3 1 \
C Runs: 738 in total, 738 displayed, 0 remaining..\
C Probability sums: 1 displayed, 0 remaining..\
C Minimum, maximum, average: 3, 3, 3..\
P 'Cumulative Probability Confidence Intervals' 'time of the step that decided the formula' 'probability'\
D 'upper limit' k 0x0000DD 2 3 0..00498601 3 1 \
D 'cumulative probability' l 0x000000 2 3 0 3 1 \
D 'lower limit' k 0xDD0000 2 3 0 3 0..995014 \
D 'average' pl 0x00DD00 2 3 0 3 1 \
C Parameters: α=0..05, ε=0..05, bucket width=2..22045e-16, bucket count=1..\
C Runs: 738 in total, 738 displayed, 0 remaining..\
C Probability sums: 1 displayed, 0 remaining..\
C Minimum, maximum, average: 3, 3, 3..\
P 'Frequency Histogram' 'time of the step that decided the formula' 'count'\
D 'count' b 0x0000FF 1 3 738 \
D 'average' pl 0x00DD00 2 3 0 3 738 \
C Runs: 738 in total, 738 displayed, 0 remaining..\
C Probability sums: 1 displayed, 0 remaining..\
C Minimum, maximum, average: 3, 3, 3..\
.
-1 0 
ok
T
M (738 runs) Pr(MITL ) in [0,0..05]
with confidence 0..95..
\
R [0,0..05]\
.
-1 0 
ok
T
M (738 runs) Pr(MITL ) in [0..95,1]
with confidence 0..95..
\
R [0..95,1]\
P 'Probability Density Distribution' 'time of the step that decided the formula' 'probability density'\
D 'density' b 0x0000FF 1 1 4..5036e+15 \
D 'average' pl 0x00DD00 2 1 0 1 4..5036e+15 \
C Runs: 738 in total, 738 displayed, 0 remaining..\
C Probability sums: 1 displayed, 0 remaining..\
C Minimum, maximum, average: 1, 1, 1..\
P 'Probability Distribution' 'time of the step that decided the formula' 'probability'\
D 'probability' b 0x0000FF 1 1 1 \
D 'average' pl 0x00DD00 2 1 0 1 1 \
C Runs: 738 in total, 738 displayed, 0 remaining..\
C Probability sums: 1 displayed, 0 remaining..\
C Minimum, maximum, average: 1, 1, 1..\
P 'Cumulative Probability Distribution' 'time of the step that decided the formula' 'probability'\
D 'cumulative' l 0x000000 2 1 0 1 1 \
D 'average' pl 0x00DD00 2 1 0 1 1 \
C Runs: 738 in total, 738 displayed, 0 remaining..\
C Probability sums: 1 displayed, 0 remaining..\
C Minimum, maximum, average: 1, 1, 1..\
P 'Cumulative Probability Confidence Intervals' 'time of the step that decided the formula' 'probability'\
D 'upper limit' k 0x0000DD 2 1 0..00498601 1 1 \
D 'cumulative probability' l 0x000000 2 1 0 1 1 \
D 'lower limit' k 0xDD0000 2 1 0 1 0..995014 \
D 'average' pl 0x00DD00 2 1 0 1 1 \
C Parameters: α=0..05, ε=0..05, bucket width=2..22045e-16, bucket count=1..\
C Runs: 738 in total, 738 displayed, 0 remaining..\
C Probability sums: 1 displayed, 0 remaining..\
C Minimum, maximum, average: 1, 1, 1..\
P 'Frequency Histogram' 'time of the step that decided the formula' 'count'\
D 'count' b 0x0000FF 1 1 738 \
D 'average' pl 0x00DD00 2 1 0 1 738 \
C Runs: 738 in total, 738 displayed, 0 remaining..\
C Probability sums: 1 displayed, 0 remaining..\
C Minimum, maximum, average: 1, 1, 1..\
.
-1 0 
ok
T
M (738 runs) Pr(MITL ) in [0,0..05]
with confidence 0..95..
\
R [0,0..05]\
.
-1 0 
ok
.
error
Overflow in the number of runs: 1..84444e+12.
ok
.
ok
T
M (738 runs) Pr(MITL ) in [0..95,1]
with confidence 0..95..
\
R [0..95,1]\
P 'Probability Density Distribution' 'time of the step that decided the formula' 'probability density'\
D 'density' b 0x0000FF 1 1 4..5036e+15 \
D 'average' pl 0x00DD00 2 1 0 1 4..5036e+15 \
C Runs: 738 in total, 738 displayed, 0 remaining..\
C Probability sums: 1 displayed, 0 remaining..\
C Minimum, maximum, average: 1, 1, 1..\
P 'Probability Distribution' 'time of the step that decided the formula' 'probability'\
D 'probability' b 0x0000FF 1 1 1 \
D 'average' pl 0x00DD00 2 1 0 1 1 \
C Runs: 738 in total, 738 displayed, 0 remaining..\
C Probability sums: 1 displayed, 0 remaining..\
C Minimum, maximum, average: 1, 1, 1..\
P 'Cumulative Probability Distribution' 'time of the step that decided the formula' 'probability'\
D 'cumulative' l 0x000000 2 1 0 1 1 \
D 'average' pl 0x00DD00 2 1 0 1 1 \
C Runs: 738 in total, 738 displayed, 0 remaining..\
C Probability sums: 1 displayed, 0 remaining..\
C Minimum, maximum, average: 1, 1, 1..\
P 'Cumulative Probability Confidence Intervals' 'time of the step that decided the formula' 'probability'\
D 'upper limit' k 0x0000DD 2 1 0..00498601 1 1 \
D 'cumulative probability' l 0x000000 2 1 0 1 1 \
D 'lower limit' k 0xDD0000 2 1 0 1 0..995014 \
D 'average' pl 0x00DD00 2 1 0 1 1 \
C Parameters: α=0..05, ε=0..05, bucket width=2..22045e-16, bucket count=1..\
C Runs: 738 in total, 738 displayed, 0 remaining..\
C Probability sums: 1 displayed, 0 remaining..\
C Minimum, maximum, average: 1, 1, 1..\
P 'Frequency Histogram' 'time of the step that decided the formula' 'count'\
D 'count' b 0x0000FF 1 1 738 \
D 'average' pl 0x00DD00 2 1 0 1 738 \
C Runs: 738 in total, 738 displayed, 0 remaining..\
C Probability sums: 1 displayed, 0 remaining..\
C Minimum, maximum, average: 1, 1, 1..\
.
-1 0 
