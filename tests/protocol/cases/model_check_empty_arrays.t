Arrays of no elements, of every kind, globally and in a template: they
have no cells, so the description, the symbolic and concrete initial states
show only the other variables; searches go on over the rest; a quantifier
over an empty range holds; an index into an empty array is out of range,
in a property (an error reply, as for a fault of the query) or in an
update (the edge that writes own[id] once n is 6, and the check answers E).
--- input
newXMLSystem2
<nta>
<declaration>const int N = 0; int[0,5] a[N]; bool b[0]; meta int m[0]; clock c[0]; chan h[0]; broadcast chan g[2][0]; int[0,6] n;</declaration>
<template>
<name>P</name>
<parameter>const int[0,2] id</parameter>
<declaration>int[0,3] own[0]; clock x;</declaration>
<location id="a"><name>A</name><label kind="invariant">x &lt;= 4</label></location>
<location id="b"><name>B</name></location>
<init ref="a"/>
<transition><source ref="a"/><target ref="b"/><label kind="guard">x &gt;= id</label><label kind="assignment">n = n + id + 1</label></transition>
<transition><source ref="b"/><target ref="b"/><label kind="guard">n == 6</label><label kind="assignment">own[id] = 1</label></transition>
</template>
<system>system P;</system>
</nta>
.
getInitialState
concreteGetInitial
modelCheck
E<> P(0).B && P(1).B && P(2).B && n == 6
.
modelCheck
E<> forall (i : int[0, N - 1]) a[i] == 1
.
modelCheck
E<> a[0] == 0
.
modelCheck
A[] true
.
version
--- output
ok
.
ok
.
1
n 
.
t(0) P(0).x P(1).x P(2).x 
.
P(0)
P
id
0.
.
P(1)
P
id
1.
.
P(2)
P
id
2.
.
.
ok
0 0 0 
.
0 1 0
.
1 0 8
.
1 2 0
.
2 3 0
.
3 1 0
.
.
0 
.
ok
3 0 0 0 5 0 0 0 0 0.000000 1 0.000000 1 0.000000 1 4.000000 0 
.
ok
T
.
-1 0 
ok
T
.
-1 0 
error
Index out of range at line 1 column 5 to line 1 column 9.
ok
E
M Index out of range in /nta/template[1]/transition[2]/label[2] at line 1 column 0 to line 1 column 7\
.
-1 0 
ok
(Development) KORVEN version 0..1..0, December 2026 -- server...
