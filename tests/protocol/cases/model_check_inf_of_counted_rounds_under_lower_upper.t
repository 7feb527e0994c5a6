Under extrapolation 4, the least time of two hundred counted rounds in B is
200, T; the sup in A, whose bound 402 the widening hides, stays M.
--- input
setOptions
extrapolation 4
.
newXMLSystem3
<nta><declaration>clock x, y, z0, w0, z1, w1; int[0,200] n;</declaration><template><name>P</name><location id="a"><name>A</name><label kind="invariant">y &lt;= 2</label></location><location id="b"><name>B</name></location><init ref="a"/><transition><source ref="a"/><target ref="a"/><label kind="guard">y &gt;= 1 &amp;&amp; n &lt; 200</label><label kind="assignment">y = 0, n = n + 1</label></transition><transition><source ref="a"/><target ref="b"/><label kind="guard">n == 200</label></transition></template><template><name>Q0</name><location id="q"><name>Q</name><label kind="invariant">z0 &lt;= 2</label></location><init ref="q"/><transition><source ref="q"/><target ref="q"/><label kind="guard">z0 &gt;= 1</label><label kind="assignment">z0 = 0, w0 = 0</label></transition></template><template><name>Q1</name><location id="q"><name>Q</name><label kind="invariant">z1 &lt;= 3</label></location><init ref="q"/><transition><source ref="q"/><target ref="q"/><label kind="guard">z1 &gt;= 1</label><label kind="assignment">z1 = 0, w1 = 0</label></transition></template><system>system P, Q0, Q1;</system></nta>
.
modelCheck
A[] true
.
modelCheck
inf{P.B}: x
.
modelCheck
sup{P.A}: x
.
modelCheck
E<> P.B && x <= 200
.
modelCheck
E<> P.B && x < 200
.
modelCheck
E<> P.A && x >= 402
.
modelCheck
E<> P.A && x > 402
.
quit
--- output
ok
.
ok
.
ok
.
1
n 
.
t(0) x y z0 w0 z1 w1 
.
P
P
.
.
Q0
Q0
.
.
Q1
Q1
.
.
.
ok
T
.
-1 0 
ok
T
M inf{P..B}:
x >= 200
\
.
-1 0 
ok
M
M sup{P..A}:
x < inf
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
