The concrete simulator takes a transition only as the engine would list it
in the state sent. S broadcasts on b to R1, to R2 where n == 1, to R3 where
x >= 2 and to R4 by either of two edges. At x = 0 and n = 0 the send alone
or with R1 alone is refused, R1 and R4 must both take part (by either of
R4's edges), and R2 cannot; at x = 2.5 R3 must take part too, at n = 1 R2;
once R1 is in B, S goes with R4 alone. K starts in a committed location:
Q's own edge, and Q's sends to W alone, are refused; Q's send to K, K's own
edge and Q's broadcast to K and W are taken, and once K has left, Q's own
edge and its broadcast to W. The symbolic simulator lists, from the
committed start, K's edge, the handshake with K and the broadcast to K and
W only. Under CSP synchronisation c[0] is A1's alone, and c[1] is taken by
all three processes that list it or not at all.
--- input
newXMLSystem2
<nta>
<declaration>clock x; int[0,3] n; broadcast chan b;</declaration>
<template>
<name>S</name>
<location id="a"><name>A</name></location>
<location id="z"><name>B</name></location>
<init ref="a"/>
<transition><source ref="a"/><target ref="z"/><label kind="synchronisation">b!</label></transition>
</template>
<template>
<name>R1</name>
<location id="a"><name>A</name></location>
<location id="z"><name>B</name></location>
<init ref="a"/>
<transition><source ref="a"/><target ref="z"/><label kind="synchronisation">b?</label></transition>
</template>
<template>
<name>R2</name>
<location id="a"><name>A</name></location>
<location id="z"><name>B</name></location>
<init ref="a"/>
<transition><source ref="a"/><target ref="z"/><label kind="guard">n == 1</label><label kind="synchronisation">b?</label></transition>
</template>
<template>
<name>R3</name>
<location id="a"><name>A</name></location>
<location id="z"><name>B</name></location>
<init ref="a"/>
<transition><source ref="a"/><target ref="z"/><label kind="guard">x &gt;= 2</label><label kind="synchronisation">b?</label></transition>
</template>
<template>
<name>R4</name>
<location id="a"><name>A</name></location>
<location id="z"><name>B</name></location>
<location id="c"><name>C</name></location>
<init ref="a"/>
<transition><source ref="a"/><target ref="z"/><label kind="synchronisation">b?</label></transition>
<transition><source ref="a"/><target ref="c"/><label kind="synchronisation">b?</label></transition>
</template>
<system>system S, R1, R2, R3, R4;</system>
</nta>
.
concreteGetSuccessor
0
5 0 0 0 0 0
3 0 0 0
1 0 0
.
concreteGetSuccessor
0
5 0 0 0 0 0
3 0 0 0
2 0 0 1 0
.
concreteGetSuccessor
0
5 0 0 0 0 0
3 0 0 0
4 0 0 1 0 2 0 4 0
.
concreteGetSuccessor
0
5 0 0 0 0 0
3 0 0 0
3 0 0 1 0 4 0
.
concreteGetSuccessor
0
5 0 0 0 0 0
3 0 0 0
3 0 0 1 0 4 1
.
concreteGetSuccessor
0
5 0 0 0 0 0
3 0 0 2.5
3 0 0 1 0 4 0
.
concreteGetSuccessor
0
5 0 0 0 0 0
3 0 0 2.5
4 0 0 1 0 3 0 4 0
.
concreteGetSuccessor
0
5 0 0 0 0 0
3 1 0 0
3 0 0 1 0 4 0
.
concreteGetSuccessor
0
5 0 0 0 0 0
3 1 0 0
4 0 0 1 0 2 0 4 0
.
concreteGetSuccessor
0
5 0 1 0 0 0
3 0 0 0
2 0 0 4 0
.
newXMLSystem2
<nta>
<declaration>chan c; broadcast chan d;</declaration>
<template>
<name>K</name>
<location id="a"><name>A</name><committed/></location>
<location id="z"><name>B</name></location>
<init ref="a"/>
<transition><source ref="a"/><target ref="z"/></transition>
<transition><source ref="a"/><target ref="z"/><label kind="synchronisation">c?</label></transition>
<transition><source ref="a"/><target ref="z"/><label kind="synchronisation">d?</label></transition>
</template>
<template>
<name>Q</name>
<location id="a"><name>A</name></location>
<location id="z"><name>B</name></location>
<init ref="a"/>
<transition><source ref="a"/><target ref="z"/></transition>
<transition><source ref="a"/><target ref="z"/><label kind="synchronisation">c!</label></transition>
<transition><source ref="a"/><target ref="z"/><label kind="synchronisation">d!</label></transition>
</template>
<template>
<name>W</name>
<location id="a"><name>A</name></location>
<location id="z"><name>B</name></location>
<init ref="a"/>
<transition><source ref="a"/><target ref="z"/><label kind="synchronisation">c?</label></transition>
<transition><source ref="a"/><target ref="z"/><label kind="synchronisation">d?</label></transition>
</template>
<system>system K, Q, W;</system>
</nta>
.
concreteGetSuccessor
0
3 0 0 0
1 0
1 1 0
.
concreteGetSuccessor
0
3 0 0 0
1 0
2 1 1 2 0
.
concreteGetSuccessor
0
3 0 0 0
1 0
2 1 2 2 1
.
concreteGetSuccessor
0
3 0 0 0
1 0
2 1 1 0 1
.
concreteGetSuccessor
0
3 0 0 0
1 0
1 0 0
.
concreteGetSuccessor
0
3 0 0 0
1 0
3 1 2 0 2 2 1
.
concreteGetSuccessor
0
3 1 0 0
1 0
2 1 2 2 1
.
concreteGetSuccessor
0
3 1 0 0
1 0
1 1 0
.
getTransitions
0 0 0
.
.

.
newXMLSystem2
<nta>
<declaration>chan c[2];</declaration>
<template>
<name>A</name>
<location id="a"><name>L</name></location>
<location id="z"><name>Z</name></location>
<init ref="a"/>
<transition><source ref="a"/><target ref="z"/><label kind="synchronisation">c[0]</label></transition>
<transition><source ref="a"/><target ref="z"/><label kind="synchronisation">c[1]</label></transition>
</template>
<system>A1 = A(); A2 = A(); A3 = A();
system A1, A2, A3;
IO A1 { c[0], c[1] } IO A2 { c[1] } IO A3 { c[1] }</system>
</nta>
.
concreteGetSuccessor
0
3 0 0 0
1 0
1 0 0
.
concreteGetSuccessor
0
3 0 0 0
1 0
1 0 1
.
concreteGetSuccessor
0
3 0 0 0
1 0
2 0 1 1 1
.
concreteGetSuccessor
0
3 0 0 0
1 0
3 0 1 1 1 2 1
.
version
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
S
S
.
R1
R1
.
R2
R2
.
R3
R3
.
R4
R4
.
.
error
$State_does_not_satisfy_guards_of_transition.
error
$State_does_not_satisfy_guards_of_transition.
error
$State_does_not_satisfy_guards_of_transition.
ok
5 1 1 0 0 1 3 0 0 0 0 0.000000 1 inf 1 ok

.
ok
5 1 1 0 0 2 3 0 0 0 0 0.000000 1 inf 1 ok

.
error
$State_does_not_satisfy_guards_of_transition.
ok
5 1 1 0 1 1 3 0 0 0 0 2.500000 1 inf 1 ok

.
error
$State_does_not_satisfy_guards_of_transition.
ok
5 1 1 1 0 1 3 1 0 0 0 0.000000 1 inf 1 ok

.
ok
5 1 1 0 0 1 3 0 0 0 0 0.000000 1 inf 1 ok

.
ok
.
1

.
t(0) 
.
K
K
.
Q
Q
.
W
W
.
.
error
$State_does_not_satisfy_guards_of_transition.
error
$State_does_not_satisfy_guards_of_transition.
error
$State_does_not_satisfy_guards_of_transition.
ok
3 1 1 0 1 0 0 inf 1 ok

.
ok
3 1 0 0 1 0 0 inf 1 ok
0 0.000000 0 inf 1 0.000000 0 inf 1 0 1 1 0 0 0.000000 0 inf 1 0.000000 0 inf 1 0 2 1 1 2 0 0 0.000000 0 inf 1 0.000000 0 inf 1 0 2 1 2 2 1 
.
ok
3 1 1 1 1 0 0 inf 1 ok

.
ok
3 1 1 1 1 0 0 inf 1 ok

.
ok
3 1 1 0 1 0 0 inf 1 ok

.
ok
0
0 0 0 
.
.

.
1 0 1

.
1 0 0 
.
.

.
0
0 0 0 
.
.

.
2 1 2
0 2

.
1 1 0 
.
.

.
0
0 0 0 
.
.

.
3 1 3
0 3
2 2

.
1 1 1 
.
.

.

.
ok
.
1

.
t(0) 
.
A1
A
.
A2
A
.
A3
A
.
.
ok
3 1 0 0 1 0 0 inf 1 ok
0 0.000000 0 inf 1 0.000000 0 inf 1 0 1 1 0 0 0.000000 0 inf 1 0.000000 0 inf 1 0 1 2 0 
.
error
$State_does_not_satisfy_guards_of_transition.
error
$State_does_not_satisfy_guards_of_transition.
ok
3 1 1 1 1 0 0 inf 1 ok

.
ok
(Development) KORVEN version 0..1..0, December 2026 -- server...
--- status
0
