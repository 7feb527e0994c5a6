Ends of a check on random runs of a timed formula. A time-lock that a run
meets before its formula is decided answers E with its report as the only
text, once time has run to it; a run in which time stops answers E with
the Zeno message. A process that never moves is stuck in
its first step, whose infinite delay closes the window: every run is
decided at time 0. Binary channels and priorities are refused; the next
query answers.
--- input
newXMLSystem2
<nta>
<declaration>clock x;</declaration>
<template>
<name>A</name>
<location id="a"><name>L</name><label kind="invariant">x &lt;= 5</label></location>
<init ref="a"/>
</template>
<system>system A;</system>
</nta>
.
modelCheck
MITL (true U[0;8] (x > 6))
.
newXMLSystem2
<nta>
<declaration>int n;</declaration>
<template>
<name>A</name>
<location id="a"><name>L</name><urgent/></location>
<init ref="a"/>
<transition><source ref="a"/><target ref="a"/><label kind="assignment">n = 1 - n</label></transition>
</template>
<system>system A;</system>
</nta>
.
modelCheck
MITL (true U[0;5] (n == 2))
.
newXMLSystem2
<nta>
<declaration>int n;</declaration>
<template>
<name>A</name>
<location id="a"><name>L</name></location>
<init ref="a"/>
</template>
<system>system A;</system>
</nta>
.
modelCheck
MITL (true U[0;5] (n == 0))
.
newXMLSystem2
<nta>
<declaration>chan c; int n;</declaration>
<template>
<name>P</name>
<location id="a"><name>A</name></location>
<init ref="a"/>
<transition><source ref="a"/><target ref="a"/><label kind="synchronisation">c!</label><label kind="assignment">n = 1</label></transition>
</template>
<template>
<name>Q</name>
<location id="b"><name>B</name></location>
<init ref="b"/>
<transition><source ref="b"/><target ref="b"/><label kind="synchronisation">c?</label></transition>
</template>
<system>system P, Q;</system>
</nta>
.
modelCheck
MITL (true U[0;5] (n == 1))
.
newXMLSystem2
<nta>
<declaration>int n;</declaration>
<template>
<name>P</name>
<location id="a"><name>A</name></location>
<init ref="a"/>
</template>
<template>
<name>Q</name>
<location id="b"><name>B</name></location>
<init ref="b"/>
</template>
<system>system P &lt; Q;</system>
</nta>
.
modelCheck
MITL (true U[0;5] (n == 0))
.
modelCheck
E<> n == 0
.
--- output
ok
.
ok
.
1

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

is time-locked..
\
.
-1 0 
ok
.
1
n 
.
t(0) 
.
A
A
.
.
ok
E
M Run exceeds 1000000 steps: probably Zeno behavior..
\
.
-1 0 
ok
.
1
n 
.
t(0) 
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
t(0) 
.
P
P
.
Q
Q
.
.
error
All channels must be broadcast: c is a handshake channel, and statistical checking needs broadcast channels.
ok
.
1
n 
.
t(0) 
.
P
P
.
Q
Q
.
.
error
Priorities are not supported.
ok
T
.
-1 0 
