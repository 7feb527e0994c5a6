Over-approximation (representation 3) gives approximate verdicts unless a
trace is asked for, which checks a found state: a state that only the
over-approximation reaches (D: y == 2 lies between the two zones of C, in
their hull only) is dropped and the search goes on, while a real one keeps
its trace. Having dropped states, the search can no longer rule D out, so
it answers that D may not be reachable. An optimal trace is not checked,
so its verdict stays approximate. Under-approximation (representation 2) answers a safety
property only as 'may hold', and refuses a search that lower/upper
extrapolation does not keep exact (a deadlock query), saying so.
--- input
setOptions
representation 3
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
.
modelCheck
A[] P.A
.
modelCheck
A[] P.B
.
setOptions
trace 1
.
modelCheck
E<> P.B
.
modelCheck
A[] P.A
.
setOptions
trace 2
.
modelCheck
E<> P.B
.
setOptions
trace 0
representation 2
.
modelCheck
A[] n <= 1
.
modelCheck
E<> P.B
.
setOptions
extrapolation 4
.
modelCheck
E<> deadlock
.
modelCheck
E<> P.B
.
setOptions
representation 3
.
newXMLSystem2
<nta>
<declaration>clock x, y;</declaration>
<template>
<name>P</name>
<location id="a"><name>A</name><label kind="invariant">y &lt;= 4</label></location>
<location id="b1"><name>B1</name><committed/></location>
<location id="b2"><name>B2</name><committed/></location>
<location id="c"><name>C</name></location>
<location id="d"><name>D</name></location>
<init ref="a"/>
<transition><source ref="a"/><target ref="b1"/><label kind="guard">y &lt;= 1</label><label kind="assignment">x = 0</label></transition>
<transition><source ref="a"/><target ref="b2"/><label kind="guard">y &gt;= 3</label><label kind="assignment">x = 0</label></transition>
<transition><source ref="b1"/><target ref="c"/></transition>
<transition><source ref="b2"/><target ref="c"/></transition>
<transition><source ref="c"/><target ref="d"/><label kind="guard">x == 0 &amp;&amp; y == 2</label></transition>
</template>
<system>system P;</system>
</nta>
.
modelCheck
E<> P.D
.
modelCheck
E<> P.C
.
setOptions
trace 1
.
modelCheck
E<> P.D
.
modelCheck
E<> P.C
.
setOptions
representation 0
.
modelCheck
E<> P.D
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
t(0) x 
.
P
P
.
.
ok
M
.
-1 0 
ok
N
.
-1 0 
ok
N
.
-1 0 
ok
.
ok
T
.
1 0
0 
.
0 1 0
.
1 0 10
.
.
0 
.
1 0 1

.
1 
.
0 1 -4
.
.
1 
.

.
ok
F
.
1 0
0 
.
0 1 0
.
1 0 10
.
.
0 
.
1 0 1

.
1 
.
0 1 -4
.
.
1 
.

.
ok
.
ok
M
.
1 0
0 
.
0 1 0
.
1 0 10
.
.
0 
.
1 0 1

.
1 
.
0 1 -4
.
.
1 
.

.
ok
.
ok
M
.
-1 0 
ok
T
.
-1 0 
ok
.
error
$Cannot_use_under-approximation_with_lower/upper_extrapolation_for_E[],_A<>,_leads-to,_deadlock,_sup_or_inf_queries.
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
ok
M
.
-1 0 
ok
M
.
-1 0 
ok
.
ok
N
.
-1 0 
ok
T
.
2 0
0 
.
0 1 0
.
1 0 8
.
1 2 0
.
2 1 0
.
.

.
1 0 1

.
1 
.
0 1 0
.
0 2 0
.
1 0 0
.
2 0 2
.
.

.
1 0 3

.
3 
.
0 1 0
.
1 2 0
.
2 1 2
.
.

.

.
ok
.
ok
F
.
-1 0 
