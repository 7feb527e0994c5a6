Failures inside a liveness search. The loop on L1 counts n beyond its
range: the search ends with the result E, and the next query is answered
as usual. Local extrapolation cannot keep a clock difference exact, so with
extrapolation 3 and the guard x - y > 1 every search fails at its start
with an error reply; the model checker stays usable, and after the option
is set back the same model answers.
--- input
newXMLSystem2
<nta>
<declaration>clock x; int[0,3] n;</declaration>
<template>
<name>P</name>
<location id="a"><name>L0</name><label kind="invariant">x &lt;= 5</label></location>
<location id="b"><name>L1</name><label kind="invariant">x &lt;= 10</label></location>
<init ref="a"/>
<transition><source ref="a"/><target ref="b"/><label kind="guard">x &gt;= 2</label><label kind="assignment">n = n + 1</label></transition>
<transition><source ref="b"/><target ref="b"/><label kind="assignment">n = n + 1</label></transition>
</template>
<system>system P;</system>
</nta>
.
modelCheck
E[] true
.
modelCheck
E[] P.L0
.
modelCheck
P.L0 --> P.L1
.
setOptions
extrapolation 3
.
newXMLSystem2
<nta>
<declaration>clock x, y; int[0,3] n;</declaration>
<template>
<name>P</name>
<location id="a"><name>L0</name><label kind="invariant">x &lt;= 5</label></location>
<location id="b"><name>L1</name><label kind="invariant">x &lt;= 10</label></location>
<init ref="a"/>
<transition><source ref="a"/><target ref="b"/><label kind="guard">x &gt;= 2</label><label kind="assignment">n = n + 1</label></transition>
<transition><source ref="b"/><target ref="b"/><label kind="guard">x - y &gt; 1</label><label kind="assignment">n = n + 1</label></transition>
</template>
<system>system P;</system>
</nta>
.
modelCheck
E[] true
.
modelCheck
P.L0 --> P.L1
.
setOptions
extrapolation 0
.
modelCheck
A<> P.L1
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
E
M Assignment is out of range in /nta/template[1]/transition[2]/label[1] at line 1 column 0 to line 1 column 9\
.
-1 0 
ok
F
.
-1 0 
ok
E
M Assignment is out of range in /nta/template[1]/transition[2]/label[1] at line 1 column 0 to line 1 column 9\
.
-1 0 
ok
.
ok
.
1
n 
.
t(0) x y 
.
P
P
.
.
error
$Local_extrapolation_is_used_with_diagonal_constraints.
error
$Local_extrapolation_is_used_with_diagonal_constraints.
ok
.
ok
T
.
-1 0 
