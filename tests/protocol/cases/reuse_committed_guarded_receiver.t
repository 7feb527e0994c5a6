R and C start committed; S sends the broadcast b, which R receives where
x <= 2, as it does at x = 0. The step is allowed, as R is committed and
takes part, and it leads to a committed state (C stays stuck) that the
reductions forget once explored. A query that finds the states of an
earlier one kept must still reach it: S.Sent and R.Got are reached and
C.Other is not, under both reductions with reuse as without.
--- input
newXMLSystem3
<nta>
<declaration>clock x;
broadcast chan b;</declaration>
<template><name>R</name>
<location id="r0"><name>Wait</name><committed/></location>
<location id="r1"><name>Got</name></location>
<init ref="r0"/>
<transition><source ref="r0"/><target ref="r1"/><label kind="guard">x &lt;= 2</label><label kind="synchronisation">b?</label></transition>
</template>
<template><name>S</name>
<location id="s0"><name>Idle</name></location>
<location id="s1"><name>Sent</name></location>
<init ref="s0"/>
<transition><source ref="s0"/><target ref="s1"/><label kind="synchronisation">b!</label></transition>
</template>
<template><name>C</name>
<location id="c0"><name>Stuck</name><committed/></location>
<location id="c1"><name>Other</name></location>
<init ref="c0"/>
</template>
<system>system R, S, C;</system>
</nta>
.
setOptions
reuse 1
reduction 1
.
modelCheck
E<> C.Other
.
modelCheck
E<> S.Sent
.
modelCheck
A[] not S.Sent
.
modelCheck
E<> R.Got
.
setOptions
reuse 1
reduction 2
.
modelCheck
E<> C.Other
.
modelCheck
E<> S.Sent
.
modelCheck
A[] not S.Sent
.
modelCheck
E<> R.Got
.
setOptions
reuse 0
reduction 1
.
modelCheck
E<> C.Other
.
modelCheck
E<> S.Sent
.
modelCheck
A[] not S.Sent
.
modelCheck
E<> R.Got
.
--- output
ok
.
ok
.
1

.
t(0) x 
.
R
R
.
.
S
S
.
.
C
C
.
.
.
ok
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
F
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
T
.
-1 0 
ok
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
F
.
-1 0 
ok
T
.
-1 0 
