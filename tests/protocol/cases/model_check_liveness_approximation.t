Verdicts of liveness searches that are not exact. While y is stopped in L0
the zones are not exact, so the path that waits in L0 for ever is only
'may hold' for E[] and 'may not hold' for A<>. In the second model every
path passes C, which it must leave at once, and goes on to E: no path
avoids E, and C --> E holds. Under the convex hull (representation 3) C,
reached with y <= 1 and with 3 <= y <= 4, is searched with the hull of
both, in which y == 2 leads to D, where time passes for ever without E: a
path the model cannot take. E[] !P.E then may hold and C --> E may not,
and the witness, which does not replay, leaves the letter standing without
a trace.
--- input
newXMLSystem2
<nta>
<declaration>clock x, y;</declaration>
<template>
<name>P</name>
<location id="a"><name>L0</name><label kind="invariant">y' == 0</label></location>
<location id="b"><name>L1</name></location>
<init ref="a"/>
<transition><source ref="a"/><target ref="b"/><label kind="guard">x &gt;= 10 &amp;&amp; y &lt;= 5</label></transition>
</template>
<system>system P;</system>
</nta>
.
modelCheck
E[] P.L0
.
modelCheck
A<> P.L1
.
newXMLSystem2
<nta>
<declaration>clock x, y;</declaration>
<template>
<name>P</name>
<location id="a"><name>A</name><label kind="invariant">y &lt;= 4</label></location>
<location id="b1"><name>B1</name><committed/></location>
<location id="b2"><name>B2</name><committed/></location>
<location id="c"><name>C</name><label kind="invariant">x &lt;= 0</label></location>
<location id="d"><name>D</name></location>
<location id="e"><name>E</name></location>
<init ref="a"/>
<transition><source ref="a"/><target ref="b1"/><label kind="guard">y &lt;= 1</label><label kind="assignment">x = 0</label></transition>
<transition><source ref="a"/><target ref="b2"/><label kind="guard">y &gt;= 3</label><label kind="assignment">x = 0</label></transition>
<transition><source ref="b1"/><target ref="c"/></transition>
<transition><source ref="b2"/><target ref="c"/></transition>
<transition><source ref="c"/><target ref="d"/><label kind="guard">y == 2</label></transition>
<transition><source ref="c"/><target ref="e"/></transition>
</template>
<system>system P;</system>
</nta>
.
modelCheck
E[] !P.E
.
modelCheck
P.C --> P.E
.
setOptions
representation 3
trace 1
.
modelCheck
E[] !P.E
.
modelCheck
P.C --> P.E
.
--- output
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
N
.
-1 0 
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
F
.
-1 0 
ok
T
.
-1 0 
ok
.
ok
M
.
-1 0 
ok
N
.
-1 0 
