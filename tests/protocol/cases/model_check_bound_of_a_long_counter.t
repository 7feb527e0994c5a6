The time of 28,671 counted rounds of one to two time units: x is at most
57,344 in A and at least 28,671 in B, each found by the search that keeps x
exact and answered T; the reachability pairs agree.
--- input
newXMLSystem3
<nta><declaration>clock x, y; int[0,28671] n;</declaration><template><name>P</name><location id="a"><name>A</name><label kind="invariant">y &lt;= 2</label></location><location id="b"><name>B</name></location><init ref="a"/><transition><source ref="a"/><target ref="a"/><label kind="guard">y &gt;= 1 &amp;&amp; n &lt; 28671</label><label kind="assignment">y = 0, n = n + 1</label></transition><transition><source ref="a"/><target ref="b"/><label kind="guard">n == 28671</label></transition></template><system>system P;</system></nta>
.
modelCheck
A[] true
.
modelCheck
sup{P.A}: x
.
modelCheck
inf{P.B}: x
.
modelCheck
E<> P.A && x >= 57344
.
modelCheck
E<> P.A && x > 57344
.
modelCheck
E<> P.B && x <= 28671
.
modelCheck
E<> P.B && x < 28671
.
quit
--- output
ok
.
ok
.
1
n 
.
t(0) x y 
.
P
P
.
.
.
ok
T
.
-1 0 
ok
T
M sup{P..A}:
x <= 57344
\
.
-1 0 
ok
T
M inf{P..B}:
x >= 28671
\
.
-1 0 
ok
T
.
-1 0 
ok
F
.
-1 0 
ok
T
.
-1 0 
ok
F
.
-1 0 
