sup of a clock that grows by rounds among five processes: each P's x is
never reset and y is reset every one to two time units in A, where the
others take their own rounds or leave for B. A cycle of P(1)'s rounds
proves that x grows without end in A: T x < inf, alone and beside y,
and the model passes 100 there.
--- input
newXMLSystem3
<nta><declaration>const int N = 5;typedef int[1,N] pid_t;int[0,2] n = 0;</declaration><template><name>P</name><parameter>const pid_t pid</parameter><declaration>clock x, y;</declaration><location id="a"><name>A</name><label kind="invariant">y &lt;= 2</label></location><location id="b"><name>B</name></location><init ref="a"/><transition><source ref="a"/><target ref="a"/><label kind="guard">y &gt;= 1</label><label kind="assignment">y = 0, n = (n + 1) % 3</label></transition><transition><source ref="a"/><target ref="b"/><label kind="guard">x &lt;= 3</label></transition></template><system>system P;</system></nta>
.
modelCheck
sup{P(1).A}: P(1).x
.
modelCheck
sup{P(1).A}: P(1).x, P(1).y
.
modelCheck
E<> P(1).A && P(1).x > 100
.
--- output
ok
.
ok
.
1
n 
.
t(0) P(1).x P(1).y P(2).x P(2).y P(3).x P(3).y P(4).x P(4).y P(5).x P(5).y 
.
P(1)
P
pid
1.
.
.
P(2)
P
pid
2.
.
.
P(3)
P
pid
3.
.
.
P(4)
P
pid
4.
.
.
P(5)
P
pid
5.
.
.
.
ok
T
M sup{P[1]..A}:
P[1]..x < inf
\
.
-1 0 
ok
T
M sup{P[1]..A}:
P[1]..x < inf
P[1]..y <= 2
\
.
-1 0 
ok
T
.
-1 0 
