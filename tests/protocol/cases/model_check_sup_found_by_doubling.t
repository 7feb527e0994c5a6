A clock compared with small constants, in a model that sets a clock to 2:
its sup 90 lies past every constant, and the queries find it by doubling
and halving, T x1 <= 90, alone and beside x0 and y.
--- input
newXMLSystem2
<nta><declaration>clock x0, x1, y, w, z; int[0,9] k; int[0,3] n; chan c; broadcast chan b; urgent chan u;</declaration><template><name>P0</name><location id="p0l0"><name>L0</name><label kind="invariant">x0 &lt;= 6</label></location><location id="p0l1"><name>L1</name><label kind="invariant">x0 &lt;= 3</label></location><location id="p0l2"><name>L2</name></location><init ref="p0l0"/><transition><source ref="p0l1"/><target ref="p0l2"/><label kind="guard">x0 &gt; 0</label><label kind="assignment">x0 = 2, y = 0, w = 0</label></transition><transition><source ref="p0l1"/><target ref="p0l0"/><label kind="guard">x0 &gt;= 2</label><label kind="assignment">x0 = 0</label></transition><transition><source ref="p0l2"/><target ref="p0l1"/><label kind="guard">n &lt; 3</label><label kind="synchronisation">c!</label><label kind="assignment">y = 0, w = 0</label></transition><transition><source ref="p0l0"/><target ref="p0l2"/><label kind="guard">k &lt; 9</label><label kind="assignment">k++, x0 = 0</label></transition><transition><source ref="p0l2"/><target ref="p0l2"/><label kind="guard">x0 &gt;= 3</label><label kind="assignment">n = 3</label></transition></template><template><name>P1</name><location id="p1l0"><name>L0</name></location><location id="p1l1"><name>L1</name></location><location id="p1l2"><name>L2</name></location><init ref="p1l0"/><transition><source ref="p1l2"/><target ref="p1l2"/><label kind="guard">x1 &lt; 5</label><label kind="assignment">w = 0, n = 0</label></transition><transition><source ref="p1l0"/><target ref="p1l1"/><label kind="guard">x1 &gt;= 4</label><label kind="assignment">x1 = 0, y = 0, w = 0</label></transition><transition><source ref="p1l0"/><target ref="p1l1"/></transition><transition><source ref="p1l0"/><target ref="p1l0"/><label kind="guard">x1 &gt;= 3</label><label kind="assignment">x1 = 0, w = 0, n = 2</label></transition><transition><source ref="p1l0"/><target ref="p1l2"/><label kind="guard">x1 &gt;= 4</label><label kind="assignment">x1 = 0</label></transition><transition><source ref="p1l1"/><target ref="p1l1"/><label kind="guard">x1 &lt; 5</label><label kind="assignment">w = 0</label></transition></template><template><name>Q</name><location id="ql0"><name>Q0</name></location><location id="ql1"><name>Q1</name></location><location id="ql2"><name>Q2</name><label kind="invariant">z &lt;= 5</label></location><init ref="ql0"/><transition><source ref="ql2"/><target ref="ql0"/><label kind="synchronisation">c?</label></transition><transition><source ref="ql0"/><target ref="ql2"/><label kind="guard">z &gt;= 5</label><label kind="assignment">z = 0</label></transition><transition><source ref="ql1"/><target ref="ql1"/></transition></template><system>system P0, P1, Q;</system></nta>
.
modelCheck
E<> P0.L1 && x1 >= 90
.
modelCheck
E<> P0.L1 && x1 > 90
.
modelCheck
E<> P0.L1 && x1 > 200
.
setOptions
order 1
.
modelCheck
sup{P0.L1}: x0, x1, y
.
setOptions
order 0
.
modelCheck
sup{P0.L1}: x1
.
quit
--- output
ok
.
ok
.
1
k n 
.
t(0) x0 x1 y w z 
.
P0
P0
.
P1
P1
.
Q
Q
.
.
ok
T
.
-1 0 
ok
F
.
-1 0 
ok
F
.
-1 0 
ok
.
ok
T
M sup{P0..L1}:
x0 <= 3
x1 <= 90
y <= 3
\
.
-1 0 
ok
.
ok
T
M sup{P0..L1}:
x1 <= 90
\
.
-1 0 
