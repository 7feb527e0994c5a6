Compile errors are errors of the model, and an initial state that violates
an invariant is reported as one fixed item, without the model's warnings:
in both cases the model is refused and, as after a model with errors, the
system received before it stays current, or none when there was none.
--- input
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
newXMLSystem2
<nta>
<declaration>const int Z = 0; int[0, 1/Z] v;</declaration>
<template><name>P</name><location id="a"><name>A</name></location><init ref="a"/></template>
<system>system P;</system>
</nta>
.
getInitialState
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
newXMLSystem2
<nta>
<declaration>const int[0,5] K = 7;</declaration>
<template><name>P</name><location id="a"><name>A</name></location><init ref="a"/></template>
<system>system P;</system>
</nta>
.
getTransitions
0 
.
.
0 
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
newXMLSystem2
<nta>
<declaration>int[0,3] n;</declaration>
<template>
<name>P</name>
<location id="a"><name>A</name><label kind="invariant">n &gt; 0</label></location>
<init ref="a"/>
<transition><source ref="a"/><target ref="a"/><label kind="assignment">n == 1</label></transition>
</template>
<system>system P;</system>
</nta>
.
getInitialState
--- output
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
error
/nta/declaration.
1 25 1 28
Division by zero.
.
0
ok
0 
.
0 1 0
.
1 0 10
.
.
0 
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
error
/nta/declaration.
1 20 1 21
$Initial_value_out_of_range.
.
0
ok
0
0 
.
0 1 0
.
.
0 
.
1 0 1

.
1 
.
0 1 0
.
.
0 
.
1
0 
.
0 1 -9
.
.
0 
.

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
error
/nta.
0 0 0 0
$The_initial_state_is_undefined.
.
0
ok
0 
.
0 1 0
.
1 0 10
.
.
0 
.
