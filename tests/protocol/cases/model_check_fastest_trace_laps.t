The fastest trace adds a clock of its own that measures time and is never
reset, so it grows with every lap of a timed loop. Without extrapolation
(1) and under the difference extrapolation (2), with full zones and with
the convex hull (representation 3), every search still ends: a location
that no edge enters is ruled out, and a reachable one gets the fastest
trace, the same under both extrapolations.
--- input
setOptions
trace 3
extrapolation 1
.
newXMLSystem2
<nta>
<declaration>clock x, y, z;</declaration>
<template>
<name>P</name>
<location id="a"><name>A</name><label kind="invariant">x &lt;= 1</label></location>
<init ref="a"/>
<transition><source ref="a"/><target ref="a"/><label kind="guard">x == 1</label><label kind="assignment">x = 0</label></transition>
</template>
<template>
<name>Q</name>
<location id="c"><name>C</name><label kind="invariant">y &lt;= 2</label></location>
<location id="d"><name>D</name></location>
<init ref="c"/>
<transition><source ref="c"/><target ref="c"/><label kind="guard">y == 2</label><label kind="assignment">y = 0</label></transition>
</template>
<template>
<name>R</name>
<location id="e"><name>E</name><label kind="invariant">z &lt;= 3</label></location>
<location id="f"><name>F</name><label kind="invariant">z &lt;= 5</label></location>
<init ref="e"/>
<transition><source ref="e"/><target ref="f"/><label kind="guard">z &gt;= 3</label><label kind="assignment">z = 0</label></transition>
<transition><source ref="f"/><target ref="e"/><label kind="guard">z &gt;= 5</label><label kind="assignment">z = 0</label></transition>
</template>
<system>system P, Q, R;</system>
</nta>
.
modelCheck
E<> Q.D
.
modelCheck
E<> R.F
.
setOptions
extrapolation 2
.
modelCheck
E<> Q.D
.
modelCheck
E<> R.F
.
setOptions
representation 3
.
modelCheck
E<> Q.D
.
setOptions
extrapolation 1
.
modelCheck
E<> Q.D
.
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
F
.
-1 0 
ok
T
.
4 0
0 0 0 
.
0 1 0
.
1 0 2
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
0 0 0 
.
0 1 0
.
1 0 2
.
1 2 -2
.
2 3 0
.
3 1 2
.
.

.
1 0 1

.
0 0 0 
.
0 1 0
.
1 2 -4
.
2 3 0
.
3 0 4
.
.

.
1 1 1

.
0 0 0 
.
0 1 0
.
1 0 2
.
1 2 0
.
2 3 -4
.
3 1 4
.
.

.
1 2 1

.
0 0 1 
.
0 1 -2
.
1 2 0
.
2 3 2
.
3 0 0
.
.

.

.
ok
.
ok
F
.
-1 0 
ok
T
.
4 0
0 0 0 
.
0 1 0
.
1 0 2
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
0 0 0 
.
0 1 0
.
1 0 2
.
1 2 -2
.
2 3 0
.
3 1 2
.
.

.
1 0 1

.
0 0 0 
.
0 1 0
.
1 2 -4
.
2 3 0
.
3 0 4
.
.

.
1 1 1

.
0 0 0 
.
0 1 0
.
1 0 2
.
1 2 0
.
2 3 -4
.
3 1 4
.
.

.
1 2 1

.
0 0 1 
.
0 1 -2
.
1 2 0
.
2 3 2
.
3 0 0
.
.

.

.
ok
.
ok
F
.
-1 0 
ok
.
ok
F
.
-1 0 
