Every time unit of a run counts in the windows of a timed formula. The
receiver's invariant stops time at 5 before the sender is ready: nobody
moves up to 5, and only then must the sender send, so n is 1 from 5 on, past
the window [0,4] (estimate 0) and after a release that held through it,
decided at 0. A window [5,7] lies inside the endless delay after the step
at 2. Time stops for good at 100 in the last model: a run whose formula is
decided before (at 4) is not a time-lock, nor is one decided by the state
it stops in (n == 1 at 100); a window from 101 on looks past it, and the
time-lock is the answer.
--- input
newXMLSystem2
<nta>
<declaration>broadcast chan c; int n; int m;</declaration>
<template><name>R</name><declaration>clock x;</declaration>
<location id="a"><name>A</name><label kind="invariant">x &lt;= 5</label></location>
<location id="b"><name>B</name></location>
<init ref="a"/>
<transition><source ref="a"/><target ref="b"/><label kind="synchronisation">c?</label><label kind="assignment">n = 1</label></transition>
</template>
<template><name>S</name><declaration>clock y;</declaration>
<location id="a"><name>A</name><label kind="invariant">y &lt;= 8</label></location>
<location id="b"><name>B</name></location>
<init ref="a"/>
<transition><source ref="a"/><target ref="b"/><label kind="guard">y &gt;= 5</label><label kind="synchronisation">c!</label></transition>
</template>
<system>system R, S;</system>
</nta>
.
modelCheck
MITL ((n == 0) U[0;4] (n == 1))
.
modelCheck
MITL ((m == 1) R[0;4] (n == 0))
.
newXMLSystem2
<nta>
<declaration>clock x; int n;</declaration>
<template><name>P</name>
<location id="a"><name>A</name><label kind="invariant">x &lt;= 2</label></location>
<location id="b"><name>B</name></location>
<init ref="a"/>
<transition><source ref="a"/><target ref="b"/><label kind="guard">x &gt;= 2</label><label kind="assignment">n = 1</label></transition>
</template>
<system>system P;</system>
</nta>
.
modelCheck
MITL ((n >= 0) U[5;7] (n == 1))
.
newXMLSystem2
<nta>
<declaration>int n;</declaration>
<template><name>P</name><declaration>clock x;</declaration>
<location id="a"><name>A</name><label kind="invariant">x &lt;= 4</label></location>
<location id="b"><name>B</name></location>
<init ref="a"/>
<transition><source ref="a"/><target ref="b"/><label kind="guard">x &gt;= 4</label><label kind="assignment">n = 1</label></transition>
</template>
<template><name>H</name><declaration>clock t;</declaration>
<location id="h"><name>H</name><label kind="invariant">t &lt;= 100</label></location>
<init ref="h"/>
<transition><source ref="h"/><target ref="h"/><label kind="guard">t &gt; 100</label></transition>
</template>
<system>system P, H;</system>
</nta>
.
modelCheck
MITL ((n == 0) U[0;20] (n == 1))
.
modelCheck
MITL ((n >= 0) U[100;200] (n == 1))
.
modelCheck
MITL ((n >= 0) U[101;200] (n == 1))
.
--- output
ok
.
ok
.
1
n m 
.
t(0) R.x S.y 
.
R
R
.
S
S
.
.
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
D 'density' b 0x0000FF 1 0 4..5036e+15 \
D 'average' pl 0x00DD00 2 0 0 0 4..5036e+15 \
C Runs: 738 in total, 738 displayed, 0 remaining..\
C Probability sums: 1 displayed, 0 remaining..\
C Minimum, maximum, average: 0, 0, 0..\
P 'Probability Distribution' 'time of the step that decided the formula' 'probability'\
D 'probability' b 0x0000FF 1 0 1 \
D 'average' pl 0x00DD00 2 0 0 0 1 \
C Runs: 738 in total, 738 displayed, 0 remaining..\
C Probability sums: 1 displayed, 0 remaining..\
C Minimum, maximum, average: 0, 0, 0..\
P 'Cumulative Probability Distribution' 'time of the step that decided the formula' 'probability'\
D 'cumulative' l 0x000000 2 0 0 2..22045e-16 1 \
D 'average' pl 0x00DD00 2 0 0 0 1 \
C Runs: 738 in total, 738 displayed, 0 remaining..\
C Probability sums: 1 displayed, 0 remaining..\
C Minimum, maximum, average: 0, 0, 0..\
P 'Cumulative Probability Confidence Intervals' 'time of the step that decided the formula' 'probability'\
D 'upper limit' k 0x0000DD 2 0 0..00498601 2..22045e-16 1 \
D 'cumulative probability' l 0x000000 2 0 0 2..22045e-16 1 \
D 'lower limit' k 0xDD0000 2 0 0 2..22045e-16 0..995014 \
D 'average' pl 0x00DD00 2 0 0 0 1 \
C Parameters: α=0..05, ε=0..05, bucket width=2..22045e-16, bucket count=1..\
C Runs: 738 in total, 738 displayed, 0 remaining..\
C Probability sums: 1 displayed, 0 remaining..\
C Minimum, maximum, average: 0, 0, 0..\
P 'Frequency Histogram' 'time of the step that decided the formula' 'count'\
D 'count' b 0x0000FF 1 0 738 \
D 'average' pl 0x00DD00 2 0 0 0 738 \
C Runs: 738 in total, 738 displayed, 0 remaining..\
C Probability sums: 1 displayed, 0 remaining..\
C Minimum, maximum, average: 0, 0, 0..\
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
T
M (738 runs) Pr(MITL ) in [0..95,1]
with confidence 0..95..
\
R [0..95,1]\
P 'Probability Density Distribution' 'time of the step that decided the formula' 'probability density'\
D 'density' b 0x0000FF 1 2 4..5036e+15 \
D 'average' pl 0x00DD00 2 2 0 2 4..5036e+15 \
C Runs: 738 in total, 738 displayed, 0 remaining..\
C Probability sums: 1 displayed, 0 remaining..\
C Minimum, maximum, average: 2, 2, 2..\
P 'Probability Distribution' 'time of the step that decided the formula' 'probability'\
D 'probability' b 0x0000FF 1 2 1 \
D 'average' pl 0x00DD00 2 2 0 2 1 \
C Runs: 738 in total, 738 displayed, 0 remaining..\
C Probability sums: 1 displayed, 0 remaining..\
C Minimum, maximum, average: 2, 2, 2..\
P 'Cumulative Probability Distribution' 'time of the step that decided the formula' 'probability'\
D 'cumulative' l 0x000000 2 2 0 2 1 \
D 'average' pl 0x00DD00 2 2 0 2 1 \
C Runs: 738 in total, 738 displayed, 0 remaining..\
C Probability sums: 1 displayed, 0 remaining..\
C Minimum, maximum, average: 2, 2, 2..\
P 'Cumulative Probability Confidence Intervals' 'time of the step that decided the formula' 'probability'\
D 'upper limit' k 0x0000DD 2 2 0..00498601 2 1 \
D 'cumulative probability' l 0x000000 2 2 0 2 1 \
D 'lower limit' k 0xDD0000 2 2 0 2 0..995014 \
D 'average' pl 0x00DD00 2 2 0 2 1 \
C Parameters: α=0..05, ε=0..05, bucket width=2..22045e-16, bucket count=1..\
C Runs: 738 in total, 738 displayed, 0 remaining..\
C Probability sums: 1 displayed, 0 remaining..\
C Minimum, maximum, average: 2, 2, 2..\
P 'Frequency Histogram' 'time of the step that decided the formula' 'count'\
D 'count' b 0x0000FF 1 2 738 \
D 'average' pl 0x00DD00 2 2 0 2 738 \
C Runs: 738 in total, 738 displayed, 0 remaining..\
C Probability sums: 1 displayed, 0 remaining..\
C Minimum, maximum, average: 2, 2, 2..\
.
-1 0 
ok
.
1
n 
.
t(0) P.x H.t 
.
P
P
.
H
H
.
.
ok
T
M (738 runs) Pr(MITL ) in [0..95,1]
with confidence 0..95..
\
R [0..95,1]\
P 'Probability Density Distribution' 'time of the step that decided the formula' 'probability density'\
D 'density' b 0x0000FF 1 4 4..5036e+15 \
D 'average' pl 0x00DD00 2 4 0 4 4..5036e+15 \
C Runs: 738 in total, 738 displayed, 0 remaining..\
C Probability sums: 1 displayed, 0 remaining..\
C Minimum, maximum, average: 4, 4, 4..\
P 'Probability Distribution' 'time of the step that decided the formula' 'probability'\
D 'probability' b 0x0000FF 1 4 1 \
D 'average' pl 0x00DD00 2 4 0 4 1 \
C Runs: 738 in total, 738 displayed, 0 remaining..\
C Probability sums: 1 displayed, 0 remaining..\
C Minimum, maximum, average: 4, 4, 4..\
P 'Cumulative Probability Distribution' 'time of the step that decided the formula' 'probability'\
D 'cumulative' l 0x000000 2 4 0 4 1 \
D 'average' pl 0x00DD00 2 4 0 4 1 \
C Runs: 738 in total, 738 displayed, 0 remaining..\
C Probability sums: 1 displayed, 0 remaining..\
C Minimum, maximum, average: 4, 4, 4..\
P 'Cumulative Probability Confidence Intervals' 'time of the step that decided the formula' 'probability'\
D 'upper limit' k 0x0000DD 2 4 0..00498601 4 1 \
D 'cumulative probability' l 0x000000 2 4 0 4 1 \
D 'lower limit' k 0xDD0000 2 4 0 4 0..995014 \
D 'average' pl 0x00DD00 2 4 0 4 1 \
C Parameters: α=0..05, ε=0..05, bucket width=2..22045e-16, bucket count=1..\
C Runs: 738 in total, 738 displayed, 0 remaining..\
C Probability sums: 1 displayed, 0 remaining..\
C Minimum, maximum, average: 4, 4, 4..\
P 'Frequency Histogram' 'time of the step that decided the formula' 'count'\
D 'count' b 0x0000FF 1 4 738 \
D 'average' pl 0x00DD00 2 4 0 4 738 \
C Runs: 738 in total, 738 displayed, 0 remaining..\
C Probability sums: 1 displayed, 0 remaining..\
C Minimum, maximum, average: 4, 4, 4..\
.
-1 0 
ok
T
M (738 runs) Pr(MITL ) in [0..95,1]
with confidence 0..95..
\
R [0..95,1]\
P 'Probability Density Distribution' 'time of the step that decided the formula' 'probability density'\
D 'density' b 0x0000FF 1 4 4..5036e+15 \
D 'average' pl 0x00DD00 2 4 0 4 4..5036e+15 \
C Runs: 738 in total, 738 displayed, 0 remaining..\
C Probability sums: 1 displayed, 0 remaining..\
C Minimum, maximum, average: 4, 4, 4..\
P 'Probability Distribution' 'time of the step that decided the formula' 'probability'\
D 'probability' b 0x0000FF 1 4 1 \
D 'average' pl 0x00DD00 2 4 0 4 1 \
C Runs: 738 in total, 738 displayed, 0 remaining..\
C Probability sums: 1 displayed, 0 remaining..\
C Minimum, maximum, average: 4, 4, 4..\
P 'Cumulative Probability Distribution' 'time of the step that decided the formula' 'probability'\
D 'cumulative' l 0x000000 2 4 0 4 1 \
D 'average' pl 0x00DD00 2 4 0 4 1 \
C Runs: 738 in total, 738 displayed, 0 remaining..\
C Probability sums: 1 displayed, 0 remaining..\
C Minimum, maximum, average: 4, 4, 4..\
P 'Cumulative Probability Confidence Intervals' 'time of the step that decided the formula' 'probability'\
D 'upper limit' k 0x0000DD 2 4 0..00498601 4 1 \
D 'cumulative probability' l 0x000000 2 4 0 4 1 \
D 'lower limit' k 0xDD0000 2 4 0 4 0..995014 \
D 'average' pl 0x00DD00 2 4 0 4 1 \
C Parameters: α=0..05, ε=0..05, bucket width=2..22045e-16, bucket count=1..\
C Runs: 738 in total, 738 displayed, 0 remaining..\
C Probability sums: 1 displayed, 0 remaining..\
C Minimum, maximum, average: 4, 4, 4..\
P 'Frequency Histogram' 'time of the step that decided the formula' 'count'\
D 'count' b 0x0000FF 1 4 738 \
D 'average' pl 0x00DD00 2 4 0 4 738 \
C Runs: 738 in total, 738 displayed, 0 remaining..\
C Probability sums: 1 displayed, 0 remaining..\
C Minimum, maximum, average: 4, 4, 4..\
.
-1 0 
ok
E
M State
( P..B H..H )
[ P..x=100 H..t=100 #time=100 ]
n=1 
is time-locked..
\
.
-1 0 
