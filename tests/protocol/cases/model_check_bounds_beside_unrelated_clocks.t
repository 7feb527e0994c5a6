sup of clocks that nothing compares, beside processes that do not bear on
them: x, never reset, counts the time of twenty rounds in A (at most 42),
w2 is reset by its pair every one to four time units, y is the rounds' own
clock. Each line is the same alone and beside the others, and is T; the
reachability pair at 42 agrees. Counted rounds beside four processes going
round for ever: t is at most 14 in A.
--- input
newXMLSystem3
<nta><declaration>clock x, y, z0, w0, z1, w1, z2, w2; int[0,20] n;</declaration><template><name>P</name><location id="a"><name>A</name><label kind="invariant">y &lt;= 2</label></location><location id="b"><name>B</name></location><init ref="a"/><transition><source ref="a"/><target ref="a"/><label kind="guard">y &gt;= 1 &amp;&amp; n &lt; 20</label><label kind="assignment">y = 0, n = n + 1</label></transition><transition><source ref="a"/><target ref="b"/><label kind="guard">n == 20</label></transition></template><template><name>Q0</name><location id="q"><name>Q</name><label kind="invariant">z0 &lt;= 2</label></location><init ref="q"/><transition><source ref="q"/><target ref="q"/><label kind="guard">z0 &gt;= 1</label><label kind="assignment">z0 = 0, w0 = 0</label></transition></template><template><name>Q1</name><location id="q"><name>Q</name><label kind="invariant">z1 &lt;= 3</label></location><init ref="q"/><transition><source ref="q"/><target ref="q"/><label kind="guard">z1 &gt;= 1</label><label kind="assignment">z1 = 0, w1 = 0</label></transition></template><template><name>Q2</name><location id="q"><name>Q</name><label kind="invariant">z2 &lt;= 4</label></location><init ref="q"/><transition><source ref="q"/><target ref="q"/><label kind="guard">z2 &gt;= 1</label><label kind="assignment">z2 = 0, w2 = 0</label></transition></template><system>system P, Q0, Q1, Q2;</system></nta>
.
modelCheck
sup{P.A}: x
.
modelCheck
sup{P.A}: x, w2
.
modelCheck
sup{P.A}: x, y
.
modelCheck
sup{P.A}: x, w2, y
.
modelCheck
E<> P.A && x >= 42
.
modelCheck
E<> P.A && x > 42
.
newXMLSystem3
<nta><declaration>clock t;</declaration><template><name>P</name><declaration>clock y;</declaration><location id="a"><name>A</name><label kind="invariant">y &lt;= 2</label></location><init ref="a"/><transition><source ref="a"/><target ref="a"/><label kind="guard">y &gt;= 1</label><label kind="assignment">y = 0</label></transition></template><template><name>C</name><declaration>clock y; int[0,6] k;</declaration><location id="a"><name>A</name><label kind="invariant">y &lt;= 2</label></location><location id="b"><name>B</name><label kind="invariant">y &lt;= 2</label></location><init ref="a"/><transition><source ref="a"/><target ref="a"/><label kind="guard">y &gt;= 1 &amp;&amp; k &lt; 6</label><label kind="assignment">y = 0, k++</label></transition><transition><source ref="a"/><target ref="b"/><label kind="guard">k == 6</label></transition></template><system>P0 = C();
P1 = P();
P2 = P();
P3 = P();
P4 = P();
system P0, P1, P2, P3, P4;</system></nta>
.
modelCheck
A[] true
.
modelCheck
sup{P0.A}: t
.
modelCheck
E<> P0.A && t >= 14
.
modelCheck
E<> P0.A && t > 14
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
t(0) x y z0 w0 z1 w1 z2 w2 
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
Q2
Q2
.
.
.
ok
T
M sup{P..A}:
x <= 42
\
.
-1 0 
ok
T
M sup{P..A}:
x <= 42
w2 <= 4
\
.
-1 0 
ok
T
M sup{P..A}:
x <= 42
y <= 2
\
.
-1 0 
ok
T
M sup{P..A}:
x <= 42
w2 <= 4
y <= 2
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
.
1
P0.k 
.
t(0) t P0.y P1.y P2.y P3.y P4.y 
.
P0
C
.
.
P1
P
.
.
P2
P
.
.
P3
P
.
.
P4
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
M sup{P0..A}:
t <= 14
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
