An edge on an urgent channel with a clock guard loads with a warning at
its synchronisation: random runs take it as soon as it is enabled, so
statistical queries run, while a symbolic query is refused naming the
edge's label and position (columns from 0, as in an E answer's reasons),
since the load's warning is long gone by then. A template that defines one
id twice is refused at its second definition, whatever the names of the
two (edges could name only one of them), and does not become current.
--- input
newXMLSystem3
<nta>
<declaration>clock x; urgent broadcast chan go;</declaration>
<template>
<name>P</name>
<location id="a"><name>A</name></location>
<location id="b"><name>B</name></location>
<init ref="a"/>
<transition><source ref="a"/><target ref="b"/><label kind="guard">x &gt;= 2</label><label kind="synchronisation">go!</label></transition>
</template>
<template>
<name>Q</name>
<location id="a"><name>A</name></location>
<init ref="a"/>
<transition><source ref="a"/><target ref="a"/><label kind="synchronisation">go?</label></transition>
</template>
<system>system P, Q;</system>
</nta>
.
modelCheck
E<> P.B
.
modelCheck
Pr[<=5](<> P.B)
.
newXMLSystem3
<nta>
<template>
<name>Oven</name>
<location id="hot"><name>Hot</name></location>
<location id="cold"><name>Cold</name></location>
<location id="hot"><name>Warm</name></location>
<init ref="hot"/>
<transition><source ref="hot"/><target ref="cold"/></transition>
</template>
<system>system Oven;</system>
</nta>
.
getInitialState
--- output
ok
.
ok
warning
/nta/template[1]/transition[1]/label[2].
1 1 1 4
$Clock_guards_are_not_allowed_on_urgent_edges.
.
1

.
t(0) x 
.
P
P
.
.
Q
Q
.
.
.
error
$Clock_guards_are_not_allowed_on_urgent_edges in /nta/template[1]/transition[1]/label[2] at line 1 column 0 to line 1 column 3.
ok
T
M (738 runs) Pr(<> ......) in [0..95,1]
with confidence 0..95..
\
R [0..95,1]\
P 'Probability Density Distribution' 'run duration in time' 'probability density'\
D 'density' b 0x0000FF 1 2 4..5036e+15 \
D 'average' pl 0x00DD00 2 2 0 2 4..5036e+15 \
C Runs: 738 in total, 738 displayed, 0 remaining..\
C Probability sums: 1 displayed, 0 remaining..\
C Minimum, maximum, average: 2, 2, 2..\
P 'Probability Density Confidence Intervals' 'run duration in time' 'probability density'\
D 'upper limit' b 0xA0A0FF 1 2 4..5036e+15 \
D 'lower limit' b 0x0000FF 1 2 4..48114e+15 \
D 'average' pl 0x00DD00 2 2 0 2 4..5036e+15 \
C Parameters: α=0..05, ε=0..05, bucket width=2..22045e-16, bucket count=1..\
C Runs: 738 in total, 738 displayed, 0 remaining..\
C Probability sums: 1 displayed, 0 remaining..\
C Minimum, maximum, average: 2, 2, 2..\
P 'Probability Distribution' 'run duration in time' 'probability'\
D 'probability' b 0x0000FF 1 2 1 \
D 'average' pl 0x00DD00 2 2 0 2 1 \
C Runs: 738 in total, 738 displayed, 0 remaining..\
C Probability sums: 1 displayed, 0 remaining..\
C Minimum, maximum, average: 2, 2, 2..\
P 'Probability Confidence Intervals' 'run duration in time' 'probability'\
D 'upper limit' b 0xA0A0FF 1 2 1 \
D 'lower limit' b 0x0000FF 1 2 0..995014 \
D 'average' pl 0x00DD00 2 2 0 2 1 \
C Parameters: α=0..05, ε=0..05, bucket width=2..22045e-16, bucket count=1..\
C Runs: 738 in total, 738 displayed, 0 remaining..\
C Probability sums: 1 displayed, 0 remaining..\
C Minimum, maximum, average: 2, 2, 2..\
P 'Cumulative Probability Distribution' 'run duration in time' 'probability'\
D 'cumulative' l 0x000000 2 2 0 2 1 \
D 'average' pl 0x00DD00 2 2 0 2 1 \
C Runs: 738 in total, 738 displayed, 0 remaining..\
C Probability sums: 1 displayed, 0 remaining..\
C Minimum, maximum, average: 2, 2, 2..\
P 'Cumulative Probability Confidence Intervals' 'run duration in time' 'probability'\
D 'upper limit' k 0x0000DD 2 2 0..00498601 2 1 \
D 'cumulative probability' l 0x000000 2 2 0 2 1 \
D 'lower limit' k 0xDD0000 2 2 0 2 0..995014 \
D 'average' pl 0x00DD00 2 2 0 2 1 \
C Parameters: α=0..05, ε=0..05, bucket width=2..22045e-16, bucket count=1..\
C Runs: 738 in total, 738 displayed, 0 remaining..\
C Probability sums: 1 displayed, 0 remaining..\
C Minimum, maximum, average: 2, 2, 2..\
P 'Frequency Histogram' 'run duration in time' 'count'\
D 'count' b 0x0000FF 1 2 738 \
D 'average' pl 0x00DD00 2 2 0 2 738 \
C Runs: 738 in total, 738 displayed, 0 remaining..\
C Probability sums: 1 displayed, 0 remaining..\
C Minimum, maximum, average: 2, 2, 2..\
.
-1 0 
ok
error
/nta/template[1]/location[3].
1 1 1 2
$Duplicate_definition_of id hot.
.
0
ok
0 0 
.
0 1 0
.
.

.
