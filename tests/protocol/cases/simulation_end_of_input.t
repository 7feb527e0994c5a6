Input that ends inside the state sent with "getTransitions" (here before
the values) is "Bad integer value"; the engine then finds the end of its
input and ends with status 0 rather than wait for the rest.
--- input
newXMLSystem2
<nta>
<declaration>clock x; int[0,3] n;</declaration>
<template>
<name>P</name>
<location id="a"><name>A</name><label kind="invariant">x &lt;= 5</label></location>
<location id="b"><name>B</name></location>
<init ref="a"/>
<transition><source ref="a"/><target ref="b"/><label kind="guard">x &gt;= 2</label><label kind="assignment">n = n + 1</label></transition>
</template>
<system>system P;</system>
</nta>
.
getTransitions
0
.
1 0 10
.
.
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
error
Bad integer value.
--- status
0
