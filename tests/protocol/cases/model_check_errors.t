Faults of a query: no system (the property is read all the same), several
or no properties, errors of the
query text (the next one is judged on its own), run and bound parameters
(no run at all, also for a simulation; the query after them is
answered), a name that is not declared. A value
leaving its range during the search is the verdict E.
--- input
modelCheck
E<> P.B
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
modelCheck
E<> P.B
A[] P.A
.
modelCheck

.
modelCheck
E<> P.C
.
modelCheck
E<> P.B
.
modelCheck
E[<=10; 0](max: n)
.
modelCheck
simulate 0 [<=3] {n}
.
modelCheck
Pr[<=0](<> true)
.
modelCheck
E[] P.A
.
modelCheck
sup{P.A}: y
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
<transition><source ref="b"/><target ref="b"/><label kind="assignment">n = n + 1</label></transition>
</template>
<system>system P;</system>
</nta>
.
modelCheck
A[] true
.
modelCheck
E<> n == 3
.
--- output
ok
.
error
No system received.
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
$Can_only_handle_one_property_at_a_time.
error
$Can_only_handle_one_property_at_a_time.
error
P $has_no_member_named C.
ok
T
.
-1 0 
error
$Invalid_run_value.
error
$Invalid_run_value.
error
$Invalid_bound_value.
ok
F
.
-1 0 
error
$Unknown_identifier: y.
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
T
.
-1 0 
