Meta variables: one whose value a later step reads (a counter, a round
number) tells states apart, so that runs that differ only there are all
searched; one that every step writes before reading it is kept apart from
the states, unless the query itself reads it.
--- input
newXMLSystem3
<nta><declaration>clock x, y; meta int n;</declaration><template><name>P</name><location id="a"><name>A</name><label kind="invariant">y &lt;= 2</label></location><location id="b"><name>B</name></location><init ref="a"/><transition><source ref="a"/><target ref="a"/><label kind="guard">y &gt;= 1 &amp;&amp; n &lt; 10</label><label kind="assignment">y = 0, n = n + 1</label></transition><transition><source ref="a"/><target ref="b"/><label kind="guard">n == 10</label></transition></template><system>system P;</system></nta>
.
modelCheck
inf{P.B}: x
.
modelCheck
E<> P.B
.
modelCheck
E<> P.B && x > 100
.
modelCheck
E<> P.B && x > 5
.
modelCheck
sup{P.B}: x
.
newXMLSystem3
<nta><declaration>clock x, y; meta int m;</declaration><template><name>P</name><location id="a"><name>A</name><label kind="invariant">y &lt;= 2</label></location><init ref="a"/><transition><source ref="a"/><target ref="a"/><label kind="guard">y &gt;= 1</label><label kind="assignment">y = 0, m = (m + 1) % 3</label></transition></template><system>system P;</system></nta>
.
modelCheck
sup: m
.
modelCheck
E<> m == 1
.
modelCheck
E<> m >= 1
.
modelCheck
E<> m == 2
.
modelCheck
A[] m <= 0
.
modelCheck
sup{P.A}: m, x
.
newXMLSystem3
<nta><declaration>clock x, y; meta int m;</declaration><template><name>P</name><location id="a"><name>A</name><label kind="invariant">y &lt;= 2</label></location><init ref="a"/><transition><source ref="a"/><target ref="a"/><label kind="guard">y &gt;= 1</label><label kind="assignment">y = 0, m = (m + 1) % 3</label></transition></template><system>system P;</system></nta>
.
modelCheck
sup{P.A && m == 2}: x
.
modelCheck
sup{P.A && m == 2}: x, y
.
modelCheck
sup{P.A && m == 2}: y, x
.
modelCheck
E<> P.A && m == 2
.
modelCheck
E<> P.A && m == 2 && x > 5000
.
newXMLSystem3
<nta><declaration>clock x; meta int[0,2] s;</declaration><template><name>P</name><location id="a"><name>A</name><label kind="invariant">x &lt;= 1</label></location><init ref="a"/><transition><source ref="a"/><target ref="a"/><label kind="guard">x &gt;= 1</label><label kind="assignment">x = 0, s = 1</label></transition><transition><source ref="a"/><target ref="a"/><label kind="guard">x &gt;= 1</label><label kind="assignment">x = 0, s = 2</label></transition></template><system>system P;</system></nta>
.
modelCheck
E<> s == 2
.
modelCheck
A[] s != 2
.
modelCheck
sup: s
.
modelCheck
E[] s != 2
.
modelCheck
E<> P.A && x == 1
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
M inf{P..B}:
x >= 10
\
.
-1 0 
ok
T
.
-1 0 
ok
T
.
-1 0 
ok
T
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
.
1
m 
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
M sup{true}:
m <= 2
\
.
-1 0 
ok
T
.
-1 0 
ok
T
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
M sup{P..A}:
m <= 2
x < inf
\
.
-1 0 
ok
.
1
m 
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
M sup{P..A && m == 2}:
x < inf
\
.
-1 0 
ok
T
M sup{P..A && m == 2}:
x < inf
y <= 2
\
.
-1 0 
ok
T
M sup{P..A && m == 2}:
y <= 2
x < inf
\
.
-1 0 
ok
T
.
-1 0 
ok
T
.
-1 0 
ok
.
1
s 
.
t(0) x 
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
F
.
-1 0 
ok
T
M sup{true}:
s <= 2
\
.
-1 0 
ok
T
.
-1 0 
ok
T
.
-1 0 
