A sup or inf query searches without a trace, whatever the trace option
asks. The fastest (3) and the shortest (2) trace a query asks for after
it are the ones a fresh engine gives: the same before and after the
bound queries.
--- input
setOptions
trace 3
.
newXMLSystem2
<nta>
<declaration>clock x, y, z;</declaration>
<template><name>P</name>
<location id="a"><name>A</name><label kind="invariant">x &lt;= 2</label></location>
<location id="b"><name>B</name></location>
<init ref="a"/>
<transition><source ref="a"/><target ref="b"/><label kind="guard">x &gt;= 1</label><label kind="assignment">x = 0</label></transition>
</template>
<template><name>Q</name>
<location id="c"><name>C</name><label kind="invariant">y &lt;= 4</label></location>
<location id="d"><name>D</name></location>
<init ref="c"/>
<transition><source ref="c"/><target ref="d"/><label kind="guard">y &gt;= 4</label></transition>
</template>
<template><name>R</name>
<location id="e"><name>E</name><label kind="invariant">z &lt;= 3</label></location>
<location id="f"><name>F</name><label kind="invariant">z &lt;= 5</label></location>
<location id="g"><name>G</name></location>
<init ref="e"/>
<transition><source ref="e"/><target ref="f"/><label kind="guard">z &gt;= 1</label><label kind="assignment">z = 0</label></transition>
<transition><source ref="e"/><target ref="g"/><label kind="guard">z &gt;= 3</label></transition>
<transition><source ref="f"/><target ref="g"/><label kind="guard">z &gt;= 5</label><label kind="assignment">z = 0</label></transition>
</template>
<system>system P, Q, R;</system>
</nta>
.
modelCheck
E<> R.G && Q.D
.
modelCheck
sup: z
.
modelCheck
E<> R.G && Q.D
.
modelCheck
inf{R.G}: y
.
modelCheck
E<> R.G && Q.D
.
setOptions
trace 2
.
modelCheck
E<> R.G && Q.D
.
modelCheck
sup{P.B}: x
.
modelCheck
E<> R.G && Q.D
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

.
t(0) x y z 
.
P
P
.
Q
Q
.
R
R
.
.
ok
T
.
3 0
0 0 0 
.
0 1 0
.
1 0 4
.
1 2 0
.
2 3 0
.
3 1 0
.
.

.
1 0 1

.
1 0 0 
.
0 1 0
.
1 2 -2
.
2 0 6
.
2 1 4
.
2 3 0
.
3 2 0
.
.

.
1 2 2

.
1 0 2 
.
0 2 -6
.
1 2 -2
.
2 0 8
.
2 1 4
.
2 3 0
.
3 2 0
.
.

.
1 1 1

.
1 1 2 
.
0 2 -8
.
1 2 -2
.
2 1 4
.
2 3 0
.
3 2 0
.
.

.

.
ok
T
M sup{true}:
z < inf
\
.
-1 0 
ok
T
.
3 0
0 0 0 
.
0 1 0
.
1 0 4
.
1 2 0
.
2 3 0
.
3 1 0
.
.

.
1 0 1

.
1 0 0 
.
0 1 0
.
1 2 -2
.
2 0 6
.
2 1 4
.
2 3 0
.
3 2 0
.
.

.
1 2 2

.
1 0 2 
.
0 2 -6
.
1 2 -2
.
2 0 8
.
2 1 4
.
2 3 0
.
3 2 0
.
.

.
1 1 1

.
1 1 2 
.
0 2 -8
.
1 2 -2
.
2 1 4
.
2 3 0
.
3 2 0
.
.

.

.
ok
T
M inf{R..G}:
y >= 3
\
.
-1 0 
ok
T
.
3 0
0 0 0 
.
0 1 0
.
1 0 4
.
1 2 0
.
2 3 0
.
3 1 0
.
.

.
1 0 1

.
1 0 0 
.
0 1 0
.
1 2 -2
.
2 0 6
.
2 1 4
.
2 3 0
.
3 2 0
.
.

.
1 2 2

.
1 0 2 
.
0 2 -6
.
1 2 -2
.
2 0 8
.
2 1 4
.
2 3 0
.
3 2 0
.
.

.
1 1 1

.
1 1 2 
.
0 2 -8
.
1 2 -2
.
2 1 4
.
2 3 0
.
3 2 0
.
.

.

.
ok
.
ok
T
.
3 0
0 0 0 
.
0 1 0
.
1 0 4
.
1 2 0
.
2 3 0
.
3 1 0
.
.

.
1 0 1

.
1 0 0 
.
0 1 0
.
1 2 -2
.
2 0 6
.
2 1 4
.
2 3 0
.
3 2 0
.
.

.
1 2 2

.
1 0 2 
.
0 2 -6
.
1 2 -2
.
2 0 8
.
2 1 4
.
2 3 0
.
3 2 0
.
.

.
1 1 1

.
1 1 2 
.
0 2 -8
.
1 2 -2
.
2 1 4
.
2 3 0
.
3 2 0
.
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
ok
T
.
3 0
0 0 0 
.
0 1 0
.
1 0 4
.
1 2 0
.
2 3 0
.
3 1 0
.
.

.
1 0 1

.
1 0 0 
.
0 1 0
.
1 2 -2
.
2 0 6
.
2 1 4
.
2 3 0
.
3 2 0
.
.

.
1 2 2

.
1 0 2 
.
0 2 -6
.
1 2 -2
.
2 0 8
.
2 1 4
.
2 3 0
.
3 2 0
.
.

.
1 1 1

.
1 1 2 
.
0 2 -8
.
1 2 -2
.
2 1 4
.
2 3 0
.
3 2 0
.
.

.

.
