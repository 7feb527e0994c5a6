A representation no passed list is made for is refused on its option line,
where it is given, and the model that follows is received as usual. Local extrapolation refuses a model with a constraint
on a clock difference when the query runs.
--- input
setOptions
representation 4
.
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
version
setOptions
representation 1
.
setOptions
extrapolation 3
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
modelCheck
E<> P.A
.
--- output
ok
.
error
Invalid representation.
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
(Development) KORVEN version 0..1..0, December 2026 -- server...
ok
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
error
$Local_extrapolation_is_used_with_diagonal_constraints.
