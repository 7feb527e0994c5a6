Five hundred counted rounds beside two processes with rounds of their own:
x is at least 500 in B, where it grows for ever by the other processes'
rounds (T x < inf); in A it is at most 1002, the bound the processes that
bear on it find, which a witness looked for depth first shows the model
reaches some 2,700 states deep (T). The reachability pairs agree.
--- input
newXMLSystem3
<nta><declaration>clock x, y; int[0,500] n;</declaration><template><name>P</name><location id="a"><name>A</name><label kind="invariant">y &lt;= 2</label></location><location id="b"><name>B</name></location><init ref="a"/><transition><source ref="a"/><target ref="a"/><label kind="guard">y &gt;= 1 &amp;&amp; n &lt; 500</label><label kind="assignment">y = 0, n = n + 1</label></transition><transition><source ref="a"/><target ref="b"/><label kind="guard">n == 500</label></transition></template><template><name>Q</name><declaration>clock z;</declaration><location id="a"><name>A</name><label kind="invariant">z &lt;= 2</label></location><init ref="a"/><transition><source ref="a"/><target ref="a"/><label kind="guard">z &gt;= 1</label><label kind="assignment">z = 0</label></transition></template><system>Q0 = Q();
Q1 = Q();
system P, Q0, Q1;</system></nta>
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
sup{P.B}: x
.
modelCheck
sup: n
.
modelCheck
E<> P.A && x >= 1002
.
modelCheck
E<> P.A && x > 1002
.
modelCheck
E<> P.B && x <= 500
.
modelCheck
E<> P.B && x < 500
.
modelCheck
E<> P.B && x > 5000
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
t(0) x y Q0.z Q1.z 
.
P
P
.
.
Q0
Q
.
.
Q1
Q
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
x <= 1002
\
.
-1 0 
ok
T
M inf{P..B}:
x >= 500
\
.
-1 0 
ok
T
M sup{P..B}:
x < inf
\
.
-1 0 
ok
T
M sup{true}:
n <= 500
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
ok
T
.
-1 0 
