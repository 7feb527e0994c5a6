Four thousand counted rounds beside two processes with rounds of their
own: in B, x grows for ever by the other processes' rounds. The walk that
proves it passes the counter's rounds first, many more states than a
graph of a fixed size held: it may hold as many as its budget explores,
and the proof stands (T x < inf).
--- input
newXMLSystem3
<nta><declaration>clock x, y; int[0,4000] n;</declaration><template><name>P</name><location id="a"><name>A</name><label kind="invariant">y &lt;= 2</label></location><location id="b"><name>B</name></location><init ref="a"/><transition><source ref="a"/><target ref="a"/><label kind="guard">y &gt;= 1 &amp;&amp; n &lt; 4000</label><label kind="assignment">y = 0, n = n + 1</label></transition><transition><source ref="a"/><target ref="b"/><label kind="guard">n == 4000</label></transition></template><template><name>Q</name><declaration>clock z;</declaration><location id="a"><name>A</name><label kind="invariant">z &lt;= 2</label></location><init ref="a"/><transition><source ref="a"/><target ref="a"/><label kind="guard">z &gt;= 1</label><label kind="assignment">z = 0</label></transition></template><system>Q0 = Q();
Q1 = Q();
system P, Q0, Q1;</system></nta>
.
modelCheck
sup{P.B}: x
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
M sup{P..B}:
x < inf
\
.
-1 0 
