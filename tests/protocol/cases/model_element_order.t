The children of a template, a location and a transition may come in any
order that keeps their meaning: an init before the locations, a label
before a location's name, a mark before its labels, a transition's labels
before its source and target. A label of a kind nothing reads is a warning
at the label, not a guard dropped without a word. An element where its
parent cannot take it is refused by its name and place, not reported as
a missing system. A boolean option is read whole and a refusal names it.
--- input
newXMLSystem3
<nta>
<declaration>clock x;</declaration>
<template>
<name>P</name>
<init ref="a"/>
<location id="a"><label kind="invariant">x &lt;= 2</label><name>A</name></location>
<location id="b"><committed/><name>B</name></location>
<location id="c"><name>C</name></location>
<transition><label kind="guard">x &gt;= 1</label><source ref="a"/><target ref="b"/></transition>
<transition><source ref="b"/><target ref="c"/><label kind="gaurd">x &gt;= 10</label></transition>
</template>
<system>system P;</system>
</nta>
.
modelCheck
E<> P.C
.
modelCheck
A[] (P.B imply x >= 1)
.
modelCheck
E<> P.C and x > 2
.
newXMLSystem3
<nta>
<template>
<name>P</name>
<location id="a"><name>A</name></location>
<init ref="a"/>
</template>
<declaration>int n;</declaration>
<system>system P;</system>
</nta>
.
setOptions
reuse Frog
.
setOptions
reuse 10
.
setOptions
modest Txyz
.
setOptions
reuse True
smcparametric 0
.
quit
--- output
ok
.
ok
warning
/nta/template[1]/transition[2]/label[1].
1 1 1 2
Unknown label kind gaurd: the label is ignored.
.
1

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
ok
T
.
-1 0 
ok
T
.
-1 0 
ok
error
/nta/declaration.
1 1 1 2
Element <declaration> is out of place: the declaration of a model comes before its templates.
.
0
error
Protocol violation: T, F, 0 or 1 expected for option reuse.
error
Protocol violation: T, F, 0 or 1 expected for option reuse.
error
Protocol violation: T, F, 0 or 1 expected for option modest.
ok
.
