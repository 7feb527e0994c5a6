A coin drawn at time 1 by the weights of a branch point: r = 1 with
weight 1, r = 2 with weight 3. With alpha = beta = 1e-6 the estimate of
r == 1 holds 0.25 within its interval, and the tests around 0.5 side with
the heavier branch: r == 2 at least 0.5, r == 1 and the never-r == 2 not.
--- input
newXMLSystem2
<nta>
<declaration>clock x; int[0,2] r;</declaration>
<template>
<name>P</name>
<location id="a"><name>A</name><label kind="invariant">x &lt;= 1</label></location>
<location id="b"><name>B</name></location>
<branchpoint id="q"/>
<init ref="a"/>
<transition><source ref="a"/><target ref="q"/><label kind="guard">x &gt;= 1</label></transition>
<transition><source ref="q"/><target ref="b"/><label kind="assignment">r = 1</label><label kind="probability">1</label></transition>
<transition><source ref="q"/><target ref="b"/><label kind="assignment">r = 2</label><label kind="probability">3</label></transition>
</template>
<system>system P;</system>
</nta>
.
setOptions
statistical 0.01 0.01 0.000001 0.000001 0.05 0.9 1.1 0 0 4000 0.01
.
modelCheck
Pr[<=2](<> r == 1)
.
modelCheck
Pr[<=2](<> r == 2) >= 0.5
.
modelCheck
Pr[<=2](<> r == 1) >= 0.5
.
modelCheck
Pr[<=2](<> r == 2) <= 0.5
.
--- output-pattern
ok
\.
ok
\.
1
r 
\.
t\(0\) x 
\.
P
P
\.
\.
ok
\.
ok
T
M \(2902 runs\) Pr\(<> \.\.\.\.\.\.\) in \[0\.\.(1[5-9][0-9]*|2[0-4][0-9]*|25),0\.\.(2[5-9][0-9]*|3[0-4][0-9]*|35)\]
with confidence 0\.\.999999\.\.
\\
R \[0\.\.(1[5-9][0-9]*|2[0-4][0-9]*|25),0\.\.(2[5-9][0-9]*|3[0-4][0-9]*|35)\]\\
(P [^
]*
(D [^
]*
)+(C [^
]*
)+){7}\.
-1 0 
ok
T
M \([0-9]+ runs\) H0: Pr\(<> \.\.\.\.\.\.\) >= 0\.\.51
with confidence 0\.\.999999\.\.
\\
\.
-1 0 
ok
F
M \([0-9]+ runs\) H1: Pr\(<> \.\.\.\.\.\.\) <= 0\.\.49
with confidence 0\.\.999999\.\.
\\
\.
-1 0 
ok
F
M \([0-9]+ runs\) H1: Pr\(\[\] \.\.\.\.\.\.\) <= 0\.\.49
with confidence 0\.\.999999\.\.
\\
\.
-1 0 
