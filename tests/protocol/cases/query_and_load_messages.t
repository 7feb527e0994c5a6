Messages of a load or a query name what is wrong: an argument outside its
parameter's range (the argument, the parameter, the range), a select over
a name that is no type (that name, once, and not the uses of the select's
variable), a raw && in a label of the XML text (how & is written, at its
line), a template where one of its processes was meant (the processes),
a statistical query on a model with a handshake channel (the channel), an
index out of range in the query itself (an error reply, positions counted
from 1 as at load; also where the index is computed), and the temporal
words of other tools (the quantifier each stands for). The engine goes on.
--- input
newXMLSystem3
<nta>
<declaration>typedef int[0,1] id_t;</declaration>
<template>
<name>T</name>
<parameter>const id_t id</parameter>
<location id="s"><name>S</name></location>
<init ref="s"/>
</template>
<system>A = T(0);
B = T(2);
system A, B;</system>
</nta>
.
newXMLSystem3
<nta>
<declaration>int[0,1] n;</declaration>
<template>
<name>T</name>
<location id="s"><name>S</name></location>
<init ref="s"/>
<transition><source ref="s"/><target ref="s"/><label kind="select">i : id_t</label><label kind="guard">n == i</label><label kind="assignment">n = i</label></transition>
</template>
<system>system T;</system>
</nta>
.
newXMLSystem3
<nta>
<declaration>int[0,1] n;</declaration>
<template>
<name>T</name>
<location id="s"><name>S</name></location>
<init ref="s"/>
<transition><source ref="s"/><target ref="s"/><label kind="guard">n == 0 && n &lt; 1</label></transition>
</template>
<system>system T;</system>
</nta>
.
newXMLSystem3
<nta>
<declaration>typedef int[0,1] id_t;
chan go;
int[0,3] r[2];</declaration>
<template>
<name>T</name>
<parameter>const id_t id</parameter>
<location id="s"><name>S</name></location>
<location id="u"><name>U</name></location>
<init ref="s"/>
<transition><source ref="s"/><target ref="u"/><label kind="synchronisation">go!</label></transition>
<transition><source ref="s"/><target ref="u"/><label kind="synchronisation">go?</label></transition>
</template>
<system>A = T(0);
B = T(1);
system A, B;</system>
</nta>
.
modelCheck
E<> T(0).U
.
modelCheck
Pr[<=10](<> A.U)
.
modelCheck
E<> r[2] > 0
.
modelCheck
E<> A.U && r[r[0] + 2] == 0
.
modelCheck
AG !deadlock
.
modelCheck
EF A.U
.
modelCheck
AF A.U
.
modelCheck
EG A.S
.
modelCheck
E<> A.U
.
quit
--- output
ok
.
ok
error
/nta/system.
2 7 2 8
$Argument_out_of_range: 2 for the parameter B..id of range [0,1].
.
0
ok
error
/nta/template[1]/transition[1]/label[1].
1 5 1 9
$Identifier_is_undeclared_or_not_a_type_name: id_t.
.
0
error
Unexpected end of XML document: line 7: & must be written &amp; in XML.
ok
.
1
r[0] r[1] 
.
t(0) 
.
A
T
id
0.
.
.
B
T
id
1.
.
.
.
error
$Not_a_process: T is a template; its processes: A, B.
error
All channels must be broadcast: go is a handshake channel, and statistical checking needs broadcast channels.
error
Index out of range at line 1 column 5 to line 1 column 9.
error
Index out of range at line 1 column 12 to line 1 column 23.
error
$Unknown_identifier: AG (a path quantifier is written A[], E<>, A<> or E[]: AG is A[]).
error
$Unknown_identifier: EF (a path quantifier is written A[], E<>, A<> or E[]: EF is E<>).
error
$Unknown_identifier: AF (a path quantifier is written A[], E<>, A<> or E[]: AF is A<>).
error
$Unknown_identifier: EG (a path quantifier is written A[], E<>, A<> or E[]: EG is E[]).
ok
T
.
-1 0 
--- status
0
