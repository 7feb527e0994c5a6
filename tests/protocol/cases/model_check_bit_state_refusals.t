Bit-state hashing (representation 2) may only miss states, so it refuses a
search that may find states no run reaches, and says why: lower/upper
extrapolation forced (4) on a query it does not keep exact (E[], A<>,
leads-to, deadlock, sup and inf) or on clock differences, local
extrapolation (3) on clock differences, or a model that both compares
clocks with one another and assigns clocks values other than 0. The
reachability queries that lower/upper bounds keep exact are answered.
--- input
setOptions
representation 2
extrapolation 4
.
newXMLSystem3
<nta>
<declaration>clock x, y; int[0,3] n;</declaration>
<template>
<name>P</name>
<location id="a"><name>A</name><label kind="invariant">x &lt;= 4</label></location>
<location id="b"><name>B</name></location>
<init ref="a"/>
<transition><source ref="a"/><target ref="b"/><label kind="guard">x &gt;= 2</label><label kind="assignment">n = 1</label></transition>
<transition><source ref="b"/><target ref="a"/><label kind="guard">y &gt;= 3 &amp;&amp; n &lt; 3</label><label kind="assignment">x = 0, n = n + 1</label></transition>
</template>
<system>system P;</system>
</nta>
.
modelCheck
E<> P.B
.
modelCheck
A[] n <= 3
.
modelCheck
E[] n <= 3
.
modelCheck
A<> P.B
.
modelCheck
P.A --> P.B
.
modelCheck
A[] not deadlock
.
modelCheck
sup: x
.
modelCheck
E<> x - y > 1
.
setOptions
extrapolation 3
.
modelCheck
E<> x - y > 1
.
modelCheck
E[] n <= 3
.
setOptions
extrapolation 0
.
newXMLSystem3
<nta>
<declaration>clock x, y;</declaration>
<template>
<name>P</name>
<location id="a"><name>A</name><label kind="invariant">x &lt;= 4</label></location>
<location id="b"><name>B</name></location>
<init ref="a"/>
<transition><source ref="a"/><target ref="b"/><label kind="guard">y - x &gt; 1</label><label kind="assignment">x = 1</label></transition>
</template>
<system>system P;</system>
</nta>
.
modelCheck
E<> P.B
.
--- output
ok
.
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
.
ok
T
.
-1 0 
ok
M
.
-1 0 
error
$Cannot_use_under-approximation_with_lower/upper_extrapolation_for_E[],_A<>,_leads-to,_deadlock,_sup_or_inf_queries.
error
$Cannot_use_under-approximation_with_lower/upper_extrapolation_for_E[],_A<>,_leads-to,_deadlock,_sup_or_inf_queries.
error
$Cannot_use_under-approximation_with_lower/upper_extrapolation_for_E[],_A<>,_leads-to,_deadlock,_sup_or_inf_queries.
error
$Cannot_use_under-approximation_with_lower/upper_extrapolation_for_E[],_A<>,_leads-to,_deadlock,_sup_or_inf_queries.
error
$Cannot_use_under-approximation_with_lower/upper_extrapolation_for_E[],_A<>,_leads-to,_deadlock,_sup_or_inf_queries.
error
$Cannot_use_under-approximation_with_lower/upper_extrapolation_for_models_or_queries_that_compare_clocks_with_one_another.
ok
.
error
$Cannot_use_under-approximation_with_local_extrapolation_for_models_or_queries_that_compare_clocks_with_one_another.
ok
T
.
-1 0 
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
.
error
$Cannot_use_under-approximation_for_system_with_expressions_over_clock_differences_and_non-zero_assignments_to_clocks.
