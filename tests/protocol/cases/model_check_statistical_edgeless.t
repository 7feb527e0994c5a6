The reproducers of locations without edges, step bounds and trajectory
ends. H waits under its invariant in a location without edges: that is a
time-lock only when time runs to H's bound within the run's bound and
nobody can move there. P reaches B in its one step at x in [4, 10), before
H's bound of 100, so the step bound and the goal end every run first. K
resets t every 3 time units, before H's bound of 5 on it: n counts to 3
and no time-lock exists. When P's move comes at x in [8, 10), after H's
bound of 5, time stops at 5 and the report shows the state there. A run
bounded by one step ends in the state that step reaches, for the
expected maximum as for the probability. A trajectory ends at its bound
with the value held there, though the delay that crosses the bound was
drawn to end beyond it.
--- input
newXMLSystem2
<nta>
<declaration>int n;</declaration>
<template>
<name>P</name>
<declaration>clock x;</declaration>
<location id="a"><name>A</name><label kind="invariant">x &lt;= 10</label></location>
<location id="b"><name>B</name></location>
<init ref="a"/>
<transition><source ref="a"/><target ref="b"/><label kind="guard">x &gt;= 4</label><label kind="assignment">n = 1</label></transition>
</template>
<template>
<name>H</name>
<declaration>clock t;</declaration>
<location id="h"><name>H</name><label kind="invariant">t &lt;= 100</label></location>
<init ref="h"/>
</template>
<system>system P, H;</system>
</nta>
.
modelCheck
Pr[#<=1](<> P.B)
.
modelCheck
Pr[<=200](<> P.B)
.
newXMLSystem2
<nta>
<declaration>clock t; int n;</declaration>
<template>
<name>H</name>
<location id="h"><name>H</name><label kind="invariant">t &lt;= 5</label></location>
<init ref="h"/>
</template>
<template>
<name>K</name>
<declaration>clock u;</declaration>
<location id="k"><name>K</name><label kind="invariant">u &lt;= 3</label></location>
<init ref="k"/>
<transition><source ref="k"/><target ref="k"/><label kind="guard">u &gt;= 3</label><label kind="assignment">u = 0, t = 0, n = (n + 1) % 4</label></transition>
</template>
<system>system H, K;</system>
</nta>
.
modelCheck
E[<=20; 100](max: n)
.
newXMLSystem2
<nta>
<declaration>int n;</declaration>
<template>
<name>P</name>
<declaration>clock x;</declaration>
<location id="a"><name>A</name><label kind="invariant">x &lt;= 10</label></location>
<location id="b"><name>B</name></location>
<init ref="a"/>
<transition><source ref="a"/><target ref="b"/><label kind="guard">x &gt;= 8</label></transition>
</template>
<template>
<name>H</name>
<declaration>clock t;</declaration>
<location id="h"><name>H</name><label kind="invariant">t &lt;= 5</label></location>
<init ref="h"/>
</template>
<system>system P, H;</system>
</nta>
.
modelCheck
Pr[<=20](<> P.B)
.
newXMLSystem2
<nta>
<declaration>int n;</declaration>
<template>
<name>P</name>
<declaration>clock x;</declaration>
<location id="a"><name>A</name><label kind="invariant">x &lt;= 10</label></location>
<location id="b"><name>B</name></location>
<init ref="a"/>
<transition><source ref="a"/><target ref="b"/><label kind="guard">x &gt;= 4</label><label kind="assignment">n = 1</label></transition>
</template>
<system>system P;</system>
</nta>
.
modelCheck
E[#<=1; 100](max: n)
.
modelCheck
Pr[#<=1](<> n == 1)
.
newXMLSystem2
<nta>
<declaration>clock x; int n;</declaration>
<template>
<name>P</name>
<location id="a"><name>A</name><label kind="invariant">x &lt;= 20</label></location>
<init ref="a"/>
<transition><source ref="a"/><target ref="a"/><label kind="assignment">n = (n + 1) % 3, x = 0</label></transition>
</template>
<system>system P;</system>
</nta>
.
modelCheck
simulate 3 [<=10] {n, x}
.
--- output-pattern
ok
\.
ok
\.
1
n 
\.
t\(0\) P\.x H\.t 
\.
P
P
\.
H
H
\.
\.
ok
T
M \(738 runs\) Pr\(<> \.\.\.\.\.\.\) in \[0\.\.95,1\]
with confidence 0\.\.95\.\.
\\
R \[0\.\.95,1\]\\
P 'Probability Density Distribution' 'run length in steps' 'probability density'\\
D 'density' b 0x0000FF 1 1 4\.\.5036e\+15 \\
D 'average' pl 0x00DD00 2 1 0 1 4\.\.5036e\+15 \\
C Runs: 738 in total, 738 displayed, 0 remaining\.\.\\
C Probability sums: 1 displayed, 0 remaining\.\.\\
C Minimum, maximum, average: 1, 1, 1\.\.\\
P 'Probability Density Confidence Intervals' 'run length in steps' 'probability density'\\
D 'upper limit' b 0xA0A0FF 1 1 4\.\.5036e\+15 \\
D 'lower limit' b 0x0000FF 1 1 4\.\.48114e\+15 \\
D 'average' pl 0x00DD00 2 1 0 1 4\.\.5036e\+15 \\
C Parameters: α=0\.\.05, ε=0\.\.05, bucket width=2\.\.22045e-16, bucket count=1\.\.\\
C Runs: 738 in total, 738 displayed, 0 remaining\.\.\\
C Probability sums: 1 displayed, 0 remaining\.\.\\
C Minimum, maximum, average: 1, 1, 1\.\.\\
P 'Probability Distribution' 'run length in steps' 'probability'\\
D 'probability' b 0x0000FF 1 1 1 \\
D 'average' pl 0x00DD00 2 1 0 1 1 \\
C Runs: 738 in total, 738 displayed, 0 remaining\.\.\\
C Probability sums: 1 displayed, 0 remaining\.\.\\
C Minimum, maximum, average: 1, 1, 1\.\.\\
P 'Probability Confidence Intervals' 'run length in steps' 'probability'\\
D 'upper limit' b 0xA0A0FF 1 1 1 \\
D 'lower limit' b 0x0000FF 1 1 0\.\.995014 \\
D 'average' pl 0x00DD00 2 1 0 1 1 \\
C Parameters: α=0\.\.05, ε=0\.\.05, bucket width=2\.\.22045e-16, bucket count=1\.\.\\
C Runs: 738 in total, 738 displayed, 0 remaining\.\.\\
C Probability sums: 1 displayed, 0 remaining\.\.\\
C Minimum, maximum, average: 1, 1, 1\.\.\\
P 'Cumulative Probability Distribution' 'run length in steps' 'probability'\\
D 'cumulative' l 0x000000 2 1 0 1 1 \\
D 'average' pl 0x00DD00 2 1 0 1 1 \\
C Runs: 738 in total, 738 displayed, 0 remaining\.\.\\
C Probability sums: 1 displayed, 0 remaining\.\.\\
C Minimum, maximum, average: 1, 1, 1\.\.\\
P 'Cumulative Probability Confidence Intervals' 'run length in steps' 'probability'\\
D 'upper limit' k 0x0000DD 2 1 0\.\.00498601 1 1 \\
D 'cumulative probability' l 0x000000 2 1 0 1 1 \\
D 'lower limit' k 0xDD0000 2 1 0 1 0\.\.995014 \\
D 'average' pl 0x00DD00 2 1 0 1 1 \\
C Parameters: α=0\.\.05, ε=0\.\.05, bucket width=2\.\.22045e-16, bucket count=1\.\.\\
C Runs: 738 in total, 738 displayed, 0 remaining\.\.\\
C Probability sums: 1 displayed, 0 remaining\.\.\\
C Minimum, maximum, average: 1, 1, 1\.\.\\
P 'Frequency Histogram' 'run length in steps' 'count'\\
D 'count' b 0x0000FF 1 1 738 \\
D 'average' pl 0x00DD00 2 1 0 1 738 \\
C Runs: 738 in total, 738 displayed, 0 remaining\.\.\\
C Probability sums: 1 displayed, 0 remaining\.\.\\
C Minimum, maximum, average: 1, 1, 1\.\.\\
\.
-1 0 
ok
T
M \(738 runs\) Pr\(<> \.\.\.\.\.\.\) in \[0\.\.95,1\]
with confidence 0\.\.95\.\.
\\
R \[0\.\.95,1\]\\
P 'Probability Density Distribution' 'run duration in time' 'probability density'\\
[^\n]*
[^\n]*
C Runs: 738 in total, 738 displayed, 0 remaining\.\.\\
C Probability sums: 1 displayed, 0 remaining\.\.\\
[^\n]*
P 'Probability Density Confidence Intervals' 'run duration in time' 'probability density'\\
[^\n]*
[^\n]*
[^\n]*
[^\n]*
C Runs: 738 in total, 738 displayed, 0 remaining\.\.\\
C Probability sums: 1 displayed, 0 remaining\.\.\\
[^\n]*
P 'Probability Distribution' 'run duration in time' 'probability'\\
[^\n]*
[^\n]*
C Runs: 738 in total, 738 displayed, 0 remaining\.\.\\
C Probability sums: 1 displayed, 0 remaining\.\.\\
[^\n]*
P 'Probability Confidence Intervals' 'run duration in time' 'probability'\\
[^\n]*
[^\n]*
[^\n]*
[^\n]*
C Runs: 738 in total, 738 displayed, 0 remaining\.\.\\
C Probability sums: 1 displayed, 0 remaining\.\.\\
[^\n]*
P 'Cumulative Probability Distribution' 'run duration in time' 'probability'\\
[^\n]*
[^\n]*
C Runs: 738 in total, 738 displayed, 0 remaining\.\.\\
C Probability sums: 1 displayed, 0 remaining\.\.\\
[^\n]*
P 'Cumulative Probability Confidence Intervals' 'run duration in time' 'probability'\\
[^\n]*
[^\n]*
[^\n]*
[^\n]*
[^\n]*
C Runs: 738 in total, 738 displayed, 0 remaining\.\.\\
C Probability sums: 1 displayed, 0 remaining\.\.\\
[^\n]*
P 'Frequency Histogram' 'run duration in time' 'count'\\
[^\n]*
[^\n]*
C Runs: 738 in total, 738 displayed, 0 remaining\.\.\\
C Probability sums: 1 displayed, 0 remaining\.\.\\
[^\n]*
\.
-1 0 
ok
\.
1
n 
\.
t\(0\) t K\.u 
\.
H
H
\.
K
K
\.
\.
ok
T
M \(100 runs\) E\(max\) = 3
\\
R 3\\
P 'Probability Density Distribution' 'max: n' 'probability density'\\
D 'density' b 0x0000FF 1 3 4\.\.5036e\+15 \\
D 'average' pl 0x00DD00 2 3 0 3 4\.\.5036e\+15 \\
C Runs: 100 in total, 100 displayed, 0 remaining\.\.\\
C Probability sums: 1 displayed, 0 remaining\.\.\\
C Minimum, maximum, average: 3, 3, 3\.\.\\
P 'Probability Distribution' 'max: n' 'probability'\\
D 'probability' b 0x0000FF 1 3 1 \\
D 'average' pl 0x00DD00 2 3 0 3 1 \\
C Runs: 100 in total, 100 displayed, 0 remaining\.\.\\
C Probability sums: 1 displayed, 0 remaining\.\.\\
C Minimum, maximum, average: 3, 3, 3\.\.\\
P 'Cumulative Probability Distribution' 'max: n' 'probability'\\
D 'cumulative' l 0x000000 2 3 0 3 1 \\
D 'average' pl 0x00DD00 2 3 0 3 1 \\
C Runs: 100 in total, 100 displayed, 0 remaining\.\.\\
C Probability sums: 1 displayed, 0 remaining\.\.\\
C Minimum, maximum, average: 3, 3, 3\.\.\\
P 'Cumulative Probability Confidence Intervals' 'max: n' 'probability'\\
D 'upper limit' k 0x0000DD 2 3 0\.\.0362167 3 1 \\
D 'cumulative probability' l 0x000000 2 3 0 3 1 \\
D 'lower limit' k 0xDD0000 2 3 0 3 0\.\.963783 \\
D 'average' pl 0x00DD00 2 3 0 3 1 \\
C Parameters: α=0\.\.05, ε=0\.\.05, bucket width=2\.\.22045e-16, bucket count=1\.\.\\
C Runs: 100 in total, 100 displayed, 0 remaining\.\.\\
C Probability sums: 1 displayed, 0 remaining\.\.\\
C Minimum, maximum, average: 3, 3, 3\.\.\\
P 'Frequency Histogram' 'max: n' 'count'\\
D 'count' b 0x0000FF 1 3 100 \\
D 'average' pl 0x00DD00 2 3 0 3 100 \\
C Runs: 100 in total, 100 displayed, 0 remaining\.\.\\
C Probability sums: 1 displayed, 0 remaining\.\.\\
C Minimum, maximum, average: 3, 3, 3\.\.\\
\.
-1 0 
ok
\.
1
n 
\.
t\(0\) P\.x H\.t 
\.
P
P
\.
H
H
\.
\.
ok
E
M Location H\.\.H
\[ P\.\.x=5 H\.\.t=5 #time=5 \]
n=0 
is time-locked\.\.
\\
\.
-1 0 
ok
\.
1
n 
\.
t\(0\) P\.x 
\.
P
P
\.
\.
ok
T
M \(100 runs\) E\(max\) = 1
\\
R 1\\
P 'Probability Density Distribution' 'max: n' 'probability density'\\
D 'density' b 0x0000FF 1 1 4\.\.5036e\+15 \\
D 'average' pl 0x00DD00 2 1 0 1 4\.\.5036e\+15 \\
C Runs: 100 in total, 100 displayed, 0 remaining\.\.\\
C Probability sums: 1 displayed, 0 remaining\.\.\\
C Minimum, maximum, average: 1, 1, 1\.\.\\
P 'Probability Distribution' 'max: n' 'probability'\\
D 'probability' b 0x0000FF 1 1 1 \\
D 'average' pl 0x00DD00 2 1 0 1 1 \\
C Runs: 100 in total, 100 displayed, 0 remaining\.\.\\
C Probability sums: 1 displayed, 0 remaining\.\.\\
C Minimum, maximum, average: 1, 1, 1\.\.\\
P 'Cumulative Probability Distribution' 'max: n' 'probability'\\
D 'cumulative' l 0x000000 2 1 0 1 1 \\
D 'average' pl 0x00DD00 2 1 0 1 1 \\
C Runs: 100 in total, 100 displayed, 0 remaining\.\.\\
C Probability sums: 1 displayed, 0 remaining\.\.\\
C Minimum, maximum, average: 1, 1, 1\.\.\\
P 'Cumulative Probability Confidence Intervals' 'max: n' 'probability'\\
D 'upper limit' k 0x0000DD 2 1 0\.\.0362167 1 1 \\
D 'cumulative probability' l 0x000000 2 1 0 1 1 \\
D 'lower limit' k 0xDD0000 2 1 0 1 0\.\.963783 \\
D 'average' pl 0x00DD00 2 1 0 1 1 \\
C Parameters: α=0\.\.05, ε=0\.\.05, bucket width=2\.\.22045e-16, bucket count=1\.\.\\
C Runs: 100 in total, 100 displayed, 0 remaining\.\.\\
C Probability sums: 1 displayed, 0 remaining\.\.\\
C Minimum, maximum, average: 1, 1, 1\.\.\\
P 'Frequency Histogram' 'max: n' 'count'\\
D 'count' b 0x0000FF 1 1 100 \\
D 'average' pl 0x00DD00 2 1 0 1 100 \\
C Runs: 100 in total, 100 displayed, 0 remaining\.\.\\
C Probability sums: 1 displayed, 0 remaining\.\.\\
C Minimum, maximum, average: 1, 1, 1\.\.\\
\.
-1 0 
ok
T
M \(738 runs\) Pr\(<> \.\.\.\.\.\.\) in \[0\.\.95,1\]
with confidence 0\.\.95\.\.
\\
R \[0\.\.95,1\]\\
P 'Probability Density Distribution' 'run length in steps' 'probability density'\\
D 'density' b 0x0000FF 1 1 4\.\.5036e\+15 \\
D 'average' pl 0x00DD00 2 1 0 1 4\.\.5036e\+15 \\
C Runs: 738 in total, 738 displayed, 0 remaining\.\.\\
C Probability sums: 1 displayed, 0 remaining\.\.\\
C Minimum, maximum, average: 1, 1, 1\.\.\\
P 'Probability Density Confidence Intervals' 'run length in steps' 'probability density'\\
D 'upper limit' b 0xA0A0FF 1 1 4\.\.5036e\+15 \\
D 'lower limit' b 0x0000FF 1 1 4\.\.48114e\+15 \\
D 'average' pl 0x00DD00 2 1 0 1 4\.\.5036e\+15 \\
C Parameters: α=0\.\.05, ε=0\.\.05, bucket width=2\.\.22045e-16, bucket count=1\.\.\\
C Runs: 738 in total, 738 displayed, 0 remaining\.\.\\
C Probability sums: 1 displayed, 0 remaining\.\.\\
C Minimum, maximum, average: 1, 1, 1\.\.\\
P 'Probability Distribution' 'run length in steps' 'probability'\\
D 'probability' b 0x0000FF 1 1 1 \\
D 'average' pl 0x00DD00 2 1 0 1 1 \\
C Runs: 738 in total, 738 displayed, 0 remaining\.\.\\
C Probability sums: 1 displayed, 0 remaining\.\.\\
C Minimum, maximum, average: 1, 1, 1\.\.\\
P 'Probability Confidence Intervals' 'run length in steps' 'probability'\\
D 'upper limit' b 0xA0A0FF 1 1 1 \\
D 'lower limit' b 0x0000FF 1 1 0\.\.995014 \\
D 'average' pl 0x00DD00 2 1 0 1 1 \\
C Parameters: α=0\.\.05, ε=0\.\.05, bucket width=2\.\.22045e-16, bucket count=1\.\.\\
C Runs: 738 in total, 738 displayed, 0 remaining\.\.\\
C Probability sums: 1 displayed, 0 remaining\.\.\\
C Minimum, maximum, average: 1, 1, 1\.\.\\
P 'Cumulative Probability Distribution' 'run length in steps' 'probability'\\
D 'cumulative' l 0x000000 2 1 0 1 1 \\
D 'average' pl 0x00DD00 2 1 0 1 1 \\
C Runs: 738 in total, 738 displayed, 0 remaining\.\.\\
C Probability sums: 1 displayed, 0 remaining\.\.\\
C Minimum, maximum, average: 1, 1, 1\.\.\\
P 'Cumulative Probability Confidence Intervals' 'run length in steps' 'probability'\\
D 'upper limit' k 0x0000DD 2 1 0\.\.00498601 1 1 \\
D 'cumulative probability' l 0x000000 2 1 0 1 1 \\
D 'lower limit' k 0xDD0000 2 1 0 1 0\.\.995014 \\
D 'average' pl 0x00DD00 2 1 0 1 1 \\
C Parameters: α=0\.\.05, ε=0\.\.05, bucket width=2\.\.22045e-16, bucket count=1\.\.\\
C Runs: 738 in total, 738 displayed, 0 remaining\.\.\\
C Probability sums: 1 displayed, 0 remaining\.\.\\
C Minimum, maximum, average: 1, 1, 1\.\.\\
P 'Frequency Histogram' 'run length in steps' 'count'\\
D 'count' b 0x0000FF 1 1 738 \\
D 'average' pl 0x00DD00 2 1 0 1 738 \\
C Runs: 738 in total, 738 displayed, 0 remaining\.\.\\
C Probability sums: 1 displayed, 0 remaining\.\.\\
C Minimum, maximum, average: 1, 1, 1\.\.\\
\.
-1 0 
ok
\.
1
n 
\.
t\(0\) x 
\.
P
P
\.
\.
ok
T
P 'Simulations \(3\)' 'time' 'value'\\
D 'n' l 0xff0000 [0-9]+( [0-9.e+-]+)* 10 [0-9.e+-]+ \\
D '' l 0xff0000 [0-9]+( [0-9.e+-]+)* 10 [0-9.e+-]+ \\
D '' l 0xff0000 [0-9]+( [0-9.e+-]+)* 10 [0-9.e+-]+ \\
D 'x' l 0x00b4b4 [0-9]+( [0-9.e+-]+)* 10 [0-9.e+-]+ \\
D '' l 0x00b4b4 [0-9]+( [0-9.e+-]+)* 10 [0-9.e+-]+ \\
D '' l 0x00b4b4 [0-9]+( [0-9.e+-]+)* 10 [0-9.e+-]+ \\
\.
-1 0 
