A model that parses, compiles and has a defined initial state becomes the
current system and is described: variables, clocks, then each process with
its template and parameter bindings. Variant 3 closes every process with one
more empty list. An argument text has its dots doubled, a name never.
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
getInitialState
newXMLSystem2
<nta>
<declaration>const struct { int f; } r = { 1 };
int[0,3] a;</declaration>
<template>
<name>T</name>
<parameter>const int k</parameter>
<location id="a"><name>A</name></location>
<init ref="a"/>
</template>
<system>Q = T(r.f);
system Q;</system>
</nta>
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
a 
.
t(0) 
.
Q
T
k
r..f.
.
.
