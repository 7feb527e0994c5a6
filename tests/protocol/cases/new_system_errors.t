Errors and warnings of parsing and type checking are reported item by item,
the warnings after the errors, and the model is dropped: the previous system
stays current (its model checker is rebuilt on demand). A document the XML
reader cannot read is an error reply and changes nothing either. A column
counts from 1 at the first character of its line.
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
<declaration>int[0,3] n;
int c = n; int d = n;</declaration>
<template>
<name>P</name>
<location id="a"><name>A</name></location>
<init ref="a"/>
<transition><source ref="a"/><target ref="a"/><label kind="assignment">n == 1</label></transition>
</template>
<system>system P;</system>
</nta>
.
getInitialState
newXMLSystem3
<foo/>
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
2 9 2 10
$Must_be_computable_at_compile_time.
error
/nta/declaration.
2 20 2 21
$Must_be_computable_at_compile_time.
warning
/nta/template[1]/transition[1]/label[1].
1 1 1 7
$Expression_does_not_have_any_effect.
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
error
Missing nta or project element: the root element is foo.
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
