The fastest trace adds the hidden clock #tau and the shortest the meta
variable #depth; the description shows neither. A fastest trace cannot be
found for a model with clock differences: the model is received all the
same, whether the option is set before it or after it, and while the option
holds every query gets that error. The simulators, whose steps are no trace
of a query, answer under it as under any other. The engine goes on.
--- input
setOptions
trace 3
.
newXMLSystem2
<nta>
<declaration>clock x; int[0,3] n;</declaration>
<template>
<name>P</name>
<location id="a"><name>A</name><label kind="invariant">x &lt;= 5</label></location>
<location id="b"><name>B</name></location>
<init ref="a"/>
<transition><source ref="a"/><target ref="b"/></transition>
</template>
<system>system P;</system>
</nta>
.
setOptions
trace 2
.
newXMLSystem3
<nta>
<declaration>clock x; int[0,3] n;</declaration>
<template>
<name>P</name>
<location id="a"><name>A</name><label kind="invariant">x &lt;= 5</label></location>
<location id="b"><name>B</name></location>
<init ref="a"/>
<transition><source ref="a"/><target ref="b"/></transition>
</template>
<system>system P;</system>
</nta>
.
setOptions
trace 3
.
newXMLSystem2
<nta>
<declaration>clock x, y;</declaration>
<template>
<name>P</name>
<location id="a"><name>A</name></location>
<init ref="a"/>
<transition><source ref="a"/><target ref="a"/><label kind="guard">x - y &gt; 1</label></transition>
</template>
<system>system P;</system>
</nta>
.
version
getInitialState
setOptions
trace 0
.
newXMLSystem2
<nta>
<declaration>clock x, y;</declaration>
<template>
<name>P</name>
<location id="a"><name>A</name></location>
<init ref="a"/>
<transition><source ref="a"/><target ref="a"/><label kind="guard">x - y &gt; 1</label></transition>
</template>
<system>system P;</system>
</nta>
.
setOptions
trace 3
.
getInitialState
concreteGetInitial
setOptions
trace 0
.
concreteGetInitial
setOptions
trace 3
.
getTransitions
0 
.
.

.
modelCheck
E<> P.A
.
version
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
t(0) x 
.
P
P
.
.
ok
.
ok
.
1
n 
.
t(0) x 
.
P
P
.
.
.
ok
.
ok
.
1

.
t(0) x y 
.
P
P
.
.
ok
(Development) KORVEN version 0..1..0, December 2026 -- server...
ok
0 
.
0 1 0
.
1 2 0
.
2 1 0
.
.

.
ok
.
ok
.
1

.
t(0) x y 
.
P
P
.
.
ok
.
ok
0 
.
0 1 0
.
1 2 0
.
2 1 0
.
.

.
ok
1 0 4 0 0 0.000000 1 0.000000 1 0.000000 1 inf 1 
.
ok
.
ok
1 0 3 0 0 0.000000 1 0.000000 1 inf 1 
.
ok
.
ok
0
0 
.
0 2 0
.
2 1 -1
.
.

.
1 0 1

.
0 
.
0 2 0
.
2 1 -1
.
.

.
1
0 
.
0 1 0
.
0 2 0
.
1 2 2
.
.

.

.
error
$Cannot_find_slowest_or_fastest_trace_for_models_with_difference_constraints.
ok
(Development) KORVEN version 0..1..0, December 2026 -- server...
