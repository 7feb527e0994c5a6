Input that ends inside the concrete state, here after its clock values, is
an error reply; the engine then ends with status 0.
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
concreteGetSuccessor
0
1 0
3 0 0 3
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
