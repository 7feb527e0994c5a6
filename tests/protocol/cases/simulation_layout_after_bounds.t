Under the shortest trace the concrete state carries #depth: the simulator
counts five values and refuses four. A bound query's candidate search is
compiled without the trace; the simulator commands after it still see the
model as the options in force compile it, five values and not four, and so
after a reachability query. Under the fastest trace the hidden clock stays
after an inf query.
--- input
setOptions
trace 2
.
newXMLSystem2
<nta>
<declaration>clock x, y; int[0,5] n;</declaration>
<template>
<name>P</name>
<location id="a"><name>A</name><label kind="invariant">x &lt;= 5</label></location>
<location id="b"><name>B</name></location>
<init ref="a"/>
<transition><source ref="a"/><target ref="b"/><label kind="guard">x &gt;= 2</label><label kind="assignment">y = 0</label></transition>
<transition><source ref="b"/><target ref="a"/><label kind="guard">n &lt; 5</label><label kind="assignment">x = 0, n = n + 1</label></transition>
</template>
<system>system P;</system>
</nta>
.
concreteGetInitial
concreteGetSuccessor
0
1 0
4 0 0 3 0
1 0 0
.
modelCheck
sup: x
.
concreteGetInitial
concreteGetSuccessor
0
1 0
4 0 0 3 0
1 0 0
.
concreteGetSuccessor
0
1 0
5 0 0 0 3 0
1 0 0
.
modelCheck
E<> P.B
.
concreteGetInitial
setOptions
trace 3
.
modelCheck
inf{P.B}: y
.
concreteGetInitial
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
t(0) x y 
.
P
P
.
.
ok
1 0 5 0 0 0 0 0 0 0.000000 1 0.000000 1 5.000000 0 
.
error
$State_inconsistent_with_current_system.
ok
T
M sup{true}:
x < inf
\
.
-1 0 
ok
1 0 5 0 0 0 0 0 0 0.000000 1 0.000000 1 5.000000 0 
.
error
$State_inconsistent_with_current_system.
ok
1 1 5 0 0 1 0 0 0 3.000000 1 0.000000 1 inf 1 ok
0 0.000000 0 inf 1 0.000000 0 inf 1 0 1 0 1 
.
ok
T
.
1 0
0 
.
0 1 0
.
1 0 10
.
1 2 0
.
2 1 0
.
.
0 
.
1 0 1

.
1 
.
0 2 0
.
1 2 10
.
2 1 -4
.
.
0 
.

.
ok
1 0 5 0 0 0 0 0 0 0.000000 1 0.000000 1 5.000000 0 
.
ok
.
ok
T
M inf{P..B}:
y >= 0
\
.
-1 0 
ok
1 0 5 0 0 0 0 0.000000 1 0.000000 1 0.000000 1 5.000000 0 
.
--- status
0
