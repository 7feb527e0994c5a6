Within a 64 MiB budget, an A<> search that runs out gives back what it
took: the reachability query before it answers the same after it, and
so does a new model's.
--- env
KORVEN_MEMORY_BUDGET=64
--- input
newXMLSystem3
<nta><declaration>clock x; int[0,60000] a, b, c;</declaration><template><name>P</name><location id="a"><name>A</name><label kind="invariant">x &lt;= 1</label></location><init ref="a"/><transition><source ref="a"/><target ref="a"/><label kind="guard">a &lt; 60000</label><label kind="assignment">a++, x = 0</label></transition><transition><source ref="a"/><target ref="a"/><label kind="guard">b &lt; 60000</label><label kind="assignment">b++, x = 0</label></transition><transition><source ref="a"/><target ref="a"/><label kind="guard">c &lt; 60000</label><label kind="assignment">c++, x = 0</label></transition></template><system>system P;</system></nta>
.
modelCheck
E<> a == 3 && b == 2
.
modelCheck
A<> a == 60000 && b == 60000 && c == 60000
.
modelCheck
E<> a == 3 && b == 2
.
newXMLSystem2
<nta>
<declaration>clock x; int[0,3] n;</declaration>
<template>
<name>P</name>
<parameter></parameter>
<declaration></declaration>
<location id="a"><name>A</name><label kind="invariant">x &lt;= 5</label></location>
<location id="b"><name>B</name></location>
<init ref="a"/>
<transition><source ref="a"/><target ref="b"/><label kind="guard">x &gt;= 2</label><label kind="assignment">n = n + 1</label></transition>
</template>
<system>system P;</system>
</nta>
.
modelCheck
E<> P.B
.
quit
--- output
ok
.
ok
.
1
a b c 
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
error
$memory_exhausted
.
ok
T
.
-1 0 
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
T
.
-1 0 
