A transition the client sends is taken only when its edges make one step
together: one edge alone, or one synchronisation on one channel element.
P sends on c[1] and b[0], Q receives on c[k] and b[1], R on c[1] and b[0],
T acts alone or receives on b[0] or c[1]. Refused, the engine going on:
P's c[1] with Q's c[k] at k = 0, P's b[0] with Q's b[1], P's c[1] alone,
R's c[1] alone, P's c[1] with two receivers, the receiver before the
sender, T's lone edge with P's send. Taken: P's c[1] with Q's c[k] at
k = 1, P's c[1] with R's, P's b[0] with R's and T's, T's lone edge. In a
model of CSP synchronisations, three processes on c[0], c[1] and c[1]
are refused, all three on c[1] taken.
--- input
newXMLSystem2
<nta>
<declaration>chan c[2]; broadcast chan b[2]; int[0,9] n; int[0,1] k;</declaration>
<template>
<name>P</name>
<location id="a"><name>A</name></location>
<location id="z"><name>Z</name></location>
<init ref="a"/>
<transition><source ref="a"/><target ref="z"/><label kind="synchronisation">c[1]!</label><label kind="assignment">n = 1</label></transition>
<transition><source ref="a"/><target ref="z"/><label kind="synchronisation">b[0]!</label><label kind="assignment">n = 2</label></transition>
</template>
<template>
<name>Q</name>
<location id="a"><name>A</name></location>
<location id="z"><name>Z</name></location>
<init ref="a"/>
<transition><source ref="a"/><target ref="z"/><label kind="synchronisation">c[k]?</label></transition>
<transition><source ref="a"/><target ref="z"/><label kind="synchronisation">b[1]?</label></transition>
</template>
<template>
<name>R</name>
<location id="a"><name>A</name></location>
<location id="z"><name>Z</name></location>
<init ref="a"/>
<transition><source ref="a"/><target ref="z"/><label kind="synchronisation">c[1]?</label><label kind="assignment">n = n + 3</label></transition>
<transition><source ref="a"/><target ref="z"/><label kind="synchronisation">b[0]?</label><label kind="assignment">n = n + 3</label></transition>
</template>
<template>
<name>T</name>
<location id="a"><name>A</name></location>
<location id="z"><name>Z</name></location>
<init ref="a"/>
<transition><source ref="a"/><target ref="z"/></transition>
<transition><source ref="a"/><target ref="z"/><label kind="synchronisation">b[0]?</label></transition>
<transition><source ref="a"/><target ref="z"/><label kind="synchronisation">c[1]?</label></transition>
</template>
<system>system P, Q, R, T;</system>
</nta>
.
concreteGetSuccessor
0
4 0 0 0 0
3 0 0 0
2 0 0 1 0
.
concreteGetSuccessor
0
4 0 0 0 0
3 0 1 0
2 0 0 1 0
.
concreteGetSuccessor
0
4 0 0 0 0
3 0 0 0
2 0 0 2 0
.
concreteGetSuccessor
0
4 0 0 0 0
3 0 0 0
2 0 1 1 1
.
concreteGetSuccessor
0
4 0 0 0 0
3 0 0 0
3 0 1 2 1 3 1
.
concreteGetSuccessor
0
4 0 0 0 0
3 0 0 0
1 0 0
.
concreteGetSuccessor
0
4 0 0 0 0
3 0 0 0
1 2 0
.
concreteGetSuccessor
0
4 0 0 0 0
3 0 0 0
3 0 0 2 0 3 2
.
concreteGetSuccessor
0
4 0 0 0 0
3 0 0 0
2 2 0 0 0
.
concreteGetSuccessor
0
4 0 0 0 0
3 0 0 0
2 3 0 0 0
.
concreteGetSuccessor
0
4 0 0 0 0
3 0 0 0
1 3 0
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
IO A1 { c[0], c[1] } IO A2 { c[0], c[1] } IO A3 { c[0], c[1] }</system>
</nta>
.
concreteGetSuccessor
0
3 0 0 0
1 0
3 0 0 1 0 2 1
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
n k 
.
t(0) 
.
P
P
.
Q
Q
.
R
R
.
T
T
.
.
error
$State_does_not_satisfy_guards_of_transition.
ok
4 1 1 0 0 3 1 0 1 0 0 0 inf 1 ok
0 0.000000 0 inf 1 0.000000 0 inf 1 0 1 3 0 
.
ok
4 1 0 1 0 3 4 0 0 0 0 0 inf 1 ok
0 0.000000 0 inf 1 0.000000 0 inf 1 0 1 3 0 
.
error
$State_does_not_satisfy_guards_of_transition.
ok
4 1 0 1 1 3 5 0 0 0 0 0 inf 1 ok

.
error
$State_does_not_satisfy_guards_of_transition.
error
$State_does_not_satisfy_guards_of_transition.
error
$State_does_not_satisfy_guards_of_transition.
error
$State_does_not_satisfy_guards_of_transition.
error
$State_does_not_satisfy_guards_of_transition.
ok
4 0 0 0 1 3 0 0 0 0 0 0 inf 1 ok
0 0.000000 0 inf 1 0.000000 0 inf 1 0 2 0 0 2 0 0 0.000000 0 inf 1 0.000000 0 inf 1 0 2 0 1 2 1 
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
error
$State_does_not_satisfy_guards_of_transition.
ok
3 1 1 1 1 0 0 inf 1 ok

.
ok
(Development) KORVEN version 0..1..0, December 2026 -- server...
--- status
0
