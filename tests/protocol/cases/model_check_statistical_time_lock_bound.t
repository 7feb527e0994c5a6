Time stops at x = 20 in this model. A run bounded at 10 ends at its bound
(the estimate is 0, the trajectory ends at 10, the maximum is 0);
a run bounded at 30 meets the time-lock and every query reports it.
--- input
newXMLSystem2
<nta>
<declaration>clock x; int n;</declaration>
<template>
<name>P</name>
<location id="a"><name>A</name><label kind="invariant">x &lt;= 20</label></location>
<location id="b"><name>B</name></location>
<init ref="a"/>
<transition><source ref="a"/><target ref="b"/><label kind="guard">x &gt; 20</label><label kind="assignment">n = 1</label></transition>
</template>
<system>system P;</system>
</nta>
.
modelCheck
Pr[<=10](<> P.B)
.
modelCheck
simulate 1 [<=10] {x}
.
modelCheck
E[<=10; 100](max: n)
.
modelCheck
Pr[<=30](<> P.B)
.
modelCheck
simulate 1 [<=30] {x}
.
modelCheck
E[<=30; 100](max: n)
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
M (738 runs) Pr(<> ......) in [0,0..05]
with confidence 0..95..
\
R [0,0..05]\
.
-1 0 
ok
T
P 'Simulations (1)' 'time' 'value'\
D 'x' l 0xff0000 2 0 0 10 10 \
.
-1 0 
ok
T
M (100 runs) E(max) = 0
\
R 0\
P 'Probability Density Distribution' 'max: n' 'probability density'\
D 'density' b 0x0000FF 1 0 4..5036e+15 \
D 'average' pl 0x00DD00 2 0 0 0 4..5036e+15 \
C Runs: 100 in total, 100 displayed, 0 remaining..\
C Probability sums: 1 displayed, 0 remaining..\
C Minimum, maximum, average: 0, 0, 0..\
P 'Probability Distribution' 'max: n' 'probability'\
D 'probability' b 0x0000FF 1 0 1 \
D 'average' pl 0x00DD00 2 0 0 0 1 \
C Runs: 100 in total, 100 displayed, 0 remaining..\
C Probability sums: 1 displayed, 0 remaining..\
C Minimum, maximum, average: 0, 0, 0..\
P 'Cumulative Probability Distribution' 'max: n' 'probability'\
D 'cumulative' l 0x000000 2 0 0 2..22045e-16 1 \
D 'average' pl 0x00DD00 2 0 0 0 1 \
C Runs: 100 in total, 100 displayed, 0 remaining..\
C Probability sums: 1 displayed, 0 remaining..\
C Minimum, maximum, average: 0, 0, 0..\
P 'Cumulative Probability Confidence Intervals' 'max: n' 'probability'\
D 'upper limit' k 0x0000DD 2 0 0..0362167 2..22045e-16 1 \
D 'cumulative probability' l 0x000000 2 0 0 2..22045e-16 1 \
D 'lower limit' k 0xDD0000 2 0 0 2..22045e-16 0..963783 \
D 'average' pl 0x00DD00 2 0 0 0 1 \
C Parameters: α=0..05, ε=0..05, bucket width=2..22045e-16, bucket count=1..\
C Runs: 100 in total, 100 displayed, 0 remaining..\
C Probability sums: 1 displayed, 0 remaining..\
C Minimum, maximum, average: 0, 0, 0..\
P 'Frequency Histogram' 'max: n' 'count'\
D 'count' b 0x0000FF 1 0 100 \
D 'average' pl 0x00DD00 2 0 0 0 100 \
C Runs: 100 in total, 100 displayed, 0 remaining..\
C Probability sums: 1 displayed, 0 remaining..\
C Minimum, maximum, average: 0, 0, 0..\
.
-1 0 
ok
E
M State
( P..A )
[ x=20 #time=20 ]
n=0 
is time-locked..
\
.
-1 0 
ok
E
M State
( P..A )
[ x=20 #time=20 ]
n=0 
is time-locked..
\
P 'Simulations (1)' 'time' 'value'\
D 'x' l 0xff0000 2 0 0 20 20 \
.
-1 0 
ok
E
M State
( P..A )
[ x=20 #time=20 ]
n=0 
is time-locked..
\
.
-1 0 
