An array of a negative size is an error of the model at the size, which
leaves no system; the engine goes on. An array of no elements has no cells:
a model that declares one is received and checked.
--- input
newXMLSystem2
<nta>
<declaration>clock x; int[0,3] n; int a[-1];</declaration>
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
newXMLSystem2
<nta>
<declaration>clock x; int[0,3] n; clock c[-1];</declaration>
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
newXMLSystem2
<nta>
<declaration>clock x; int[0,3] n; chan ch[-2];</declaration>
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
newXMLSystem2
<nta>
<declaration>clock x; int[0,3] n; const int N = 0; int[0,3] a[2][N];</declaration>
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
modelCheck
E<> P.B
.
version
--- output
ok
.
ok
error
/nta/declaration.
1 27 1 31
$Invalid_array_size.
.
0
ok
error
/nta/declaration.
1 29 1 33
$Invalid_array_size.
.
0
ok
error
/nta/declaration.
1 29 1 33
$Invalid_array_size.
.
0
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
ok
(Development) KORVEN version 0..1..0, December 2026 -- server...
