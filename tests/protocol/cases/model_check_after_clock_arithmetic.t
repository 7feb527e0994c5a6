Compiling a statistical query's expression over clocks (x * 2.5, x + 1,
x + k) leaves the model checkable by symbolic queries: each of them answers
at once, not only the second time.
--- input
newXMLSystem2
<nta>
<declaration>clock x; int k;</declaration>
<template>
<name>P</name>
<location id="a"><name>A</name><label kind="invariant">x &lt;= 5</label></location>
<location id="b"><name>B</name></location>
<init ref="a"/>
<transition><source ref="a"/><target ref="b"/><label kind="guard">x &gt;= 5</label></transition>
</template>
<system>system P;</system>
</nta>
.
modelCheck
simulate 1 [<=10] {x * 2.5}
.
modelCheck
E<> P.B
.
modelCheck
simulate 1 [<=10] {x + 1}
.
modelCheck
E<> P.B
.
modelCheck
E[<=10; 20](max: x + k)
.
modelCheck
A[] k <= 1
.
--- output
ok
.
ok
.
1
k 
.
t(0) x 
.
P
P
.
.
ok
T
P 'Simulations (1)' 'time' 'value'\
D 'x * 2..500000' l 0xff0000 2 0 0 10 25 \
.
-1 0 
ok
T
.
-1 0 
ok
T
P 'Simulations (1)' 'time' 'value'\
D 'x + 1' l 0xff0000 2 0 1 10 11 \
.
-1 0 
ok
T
.
-1 0 
ok
T
M (20 runs) E(max) = 10
\
R 10\
P 'Probability Density Distribution' 'max: x + k' 'probability density'\
D 'density' b 0x0000FF 1 10 4..5036e+15 \
D 'average' pl 0x00DD00 2 10 0 10 4..5036e+15 \
C Runs: 20 in total, 20 displayed, 0 remaining..\
C Probability sums: 1 displayed, 0 remaining..\
C Minimum, maximum, average: 10, 10, 10..\
P 'Probability Distribution' 'max: x + k' 'probability'\
D 'probability' b 0x0000FF 1 10 1 \
D 'average' pl 0x00DD00 2 10 0 10 1 \
C Runs: 20 in total, 20 displayed, 0 remaining..\
C Probability sums: 1 displayed, 0 remaining..\
C Minimum, maximum, average: 10, 10, 10..\
P 'Cumulative Probability Distribution' 'max: x + k' 'probability'\
D 'cumulative' l 0x000000 2 10 0 10 1 \
D 'average' pl 0x00DD00 2 10 0 10 1 \
C Runs: 20 in total, 20 displayed, 0 remaining..\
C Probability sums: 1 displayed, 0 remaining..\
C Minimum, maximum, average: 10, 10, 10..\
P 'Cumulative Probability Confidence Intervals' 'max: x + k' 'probability'\
D 'upper limit' k 0x0000DD 2 10 0..168433 10 1 \
D 'cumulative probability' l 0x000000 2 10 0 10 1 \
D 'lower limit' k 0xDD0000 2 10 0 10 0..831567 \
D 'average' pl 0x00DD00 2 10 0 10 1 \
C Parameters: α=0..05, ε=0..05, bucket width=2..22045e-16, bucket count=1..\
C Runs: 20 in total, 20 displayed, 0 remaining..\
C Probability sums: 1 displayed, 0 remaining..\
C Minimum, maximum, average: 10, 10, 10..\
P 'Frequency Histogram' 'max: x + k' 'count'\
D 'count' b 0x0000FF 1 10 20 \
D 'average' pl 0x00DD00 2 10 0 10 20 \
C Runs: 20 in total, 20 displayed, 0 remaining..\
C Probability sums: 1 displayed, 0 remaining..\
C Minimum, maximum, average: 10, 10, 10..\
.
-1 0 
ok
T
.
-1 0 
--- status
0
