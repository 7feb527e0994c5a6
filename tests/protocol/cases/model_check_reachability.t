E<> and A[] on one small model, with the deadlock predicate: each answers
its letter, an empty statistics section and no trace.
--- input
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
A[] n <= 1
.
modelCheck
E<> deadlock
.
modelCheck
A[] not deadlock
.
modelCheck
E<> P.B && n == 0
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
T
.
-1 0 
ok
F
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
F
.
-1 0 
ok
F
.
-1 0 
