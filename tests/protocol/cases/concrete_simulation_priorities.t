The concrete simulator refuses a transition that a transition of higher
priority, enabled in the state sent at its clock values, keeps out of the
engine's listing. Under default < a < b, S sends on a or, where x >= 2, on
b to R; W's own edge ranks with default, below both. At x = 1 b is not yet
enabled: a is taken and W's edge refused; at x = 2.5 a and K's first edge
are refused and b is taken, and with S and R gone W's edge is taken. K in
its committed location moves alone, the higher b aside. Under the process
levels P0, P1 < P2, P2's own edge (where n == 0) and its handshake with P0
outrank P0's own edge, P1's, and P0's broadcast, which ranks by its sender
alone; with P2 gone the rest are taken. Without priorities the same steps
are taken as listed.
--- input
newXMLSystem2
<nta>
<declaration>clock x; chan a, b; chan priority default &lt; a &lt; b;</declaration>
<template>
<name>S</name>
<location id="a"><name>A</name></location>
<location id="z"><name>B</name></location>
<init ref="a"/>
<transition><source ref="a"/><target ref="z"/><label kind="synchronisation">a!</label></transition>
<transition><source ref="a"/><target ref="z"/><label kind="guard">x &gt;= 2</label><label kind="synchronisation">b!</label></transition>
</template>
<template>
<name>R</name>
<location id="a"><name>A</name></location>
<location id="z"><name>B</name></location>
<init ref="a"/>
<transition><source ref="a"/><target ref="z"/><label kind="synchronisation">a?</label></transition>
<transition><source ref="a"/><target ref="z"/><label kind="synchronisation">b?</label></transition>
</template>
<template>
<name>W</name>
<location id="a"><name>A</name></location>
<location id="z"><name>B</name></location>
<init ref="a"/>
<transition><source ref="a"/><target ref="z"/></transition>
</template>
<template>
<name>K</name>
<location id="a"><name>A</name></location>
<location id="c"><name>C</name><committed/></location>
<location id="z"><name>D</name></location>
<init ref="a"/>
<transition><source ref="a"/><target ref="c"/></transition>
<transition><source ref="c"/><target ref="z"/></transition>
</template>
<system>system S, R, W, K;</system>
</nta>
.
concreteGetSuccessor
0
4 0 0 0 0
2 0 1
2 0 0 1 0
.
concreteGetSuccessor
0
4 0 0 0 0
2 0 1
1 2 0
.
concreteGetSuccessor
0
4 0 0 0 0
2 0 2.5
2 0 0 1 0
.
concreteGetSuccessor
0
4 0 0 0 0
2 0 2.5
2 0 1 1 1
.
concreteGetSuccessor
0
4 0 0 0 0
2 0 2.5
1 3 0
.
concreteGetSuccessor
0
4 1 0 0 0
2 0 2.5
1 2 0
.
concreteGetSuccessor
0
4 0 0 0 1
2 0 2.5
1 3 1
.
newXMLSystem2
<nta>
<declaration>int[0,1] n; broadcast chan d; chan h;</declaration>
<template>
<name>P0</name>
<location id="a"><name>A</name></location>
<location id="z"><name>B</name></location>
<init ref="a"/>
<transition><source ref="a"/><target ref="z"/></transition>
<transition><source ref="a"/><target ref="z"/><label kind="synchronisation">d!</label></transition>
<transition><source ref="a"/><target ref="z"/><label kind="synchronisation">h!</label></transition>
</template>
<template>
<name>P1</name>
<location id="a"><name>A</name></location>
<location id="z"><name>B</name></location>
<init ref="a"/>
<transition><source ref="a"/><target ref="z"/></transition>
<transition><source ref="a"/><target ref="z"/><label kind="synchronisation">d?</label></transition>
</template>
<template>
<name>P2</name>
<location id="a"><name>A</name></location>
<location id="z"><name>B</name></location>
<init ref="a"/>
<transition><source ref="a"/><target ref="z"/><label kind="guard">n == 0</label></transition>
<transition><source ref="a"/><target ref="z"/><label kind="synchronisation">h?</label></transition>
<transition><source ref="a"/><target ref="z"/><label kind="synchronisation">d?</label></transition>
</template>
<system>system P0, P1 &lt; P2;</system>
</nta>
.
concreteGetSuccessor
0
3 0 0 0
2 0 0
1 0 0
.
concreteGetSuccessor
0
3 0 0 0
2 0 0
3 0 1 1 1 2 2
.
concreteGetSuccessor
0
3 0 0 0
2 0 0
2 0 2 2 1
.
concreteGetSuccessor
0
3 0 0 0
2 0 0
1 2 0
.
concreteGetSuccessor
0
3 0 0 0
2 1 0
1 1 0
.
concreteGetSuccessor
0
3 0 0 1
2 1 0
1 0 0
.
concreteGetSuccessor
0
3 0 0 1
2 1 0
2 0 1 1 1
.
newXMLSystem2
<nta>
<declaration>clock x; chan a, b;</declaration>
<template>
<name>S</name>
<location id="a"><name>A</name></location>
<location id="z"><name>B</name></location>
<init ref="a"/>
<transition><source ref="a"/><target ref="z"/><label kind="synchronisation">a!</label></transition>
<transition><source ref="a"/><target ref="z"/><label kind="guard">x &gt;= 2</label><label kind="synchronisation">b!</label></transition>
</template>
<template>
<name>R</name>
<location id="a"><name>A</name></location>
<location id="z"><name>B</name></location>
<init ref="a"/>
<transition><source ref="a"/><target ref="z"/><label kind="synchronisation">a?</label></transition>
<transition><source ref="a"/><target ref="z"/><label kind="synchronisation">b?</label></transition>
</template>
<template>
<name>W</name>
<location id="a"><name>A</name></location>
<location id="z"><name>B</name></location>
<init ref="a"/>
<transition><source ref="a"/><target ref="z"/></transition>
</template>
<system>system S, R, W;</system>
</nta>
.
concreteGetSuccessor
0
3 0 0 0
2 0 2.5
2 0 0 1 0
.
concreteGetSuccessor
0
3 0 0 0
2 0 2.5
1 2 0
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
S
S
.
R
R
.
W
W
.
K
K
.
.
ok
4 1 1 0 0 2 0 0 1.000000 1 inf 1 ok
0 0.000000 0 inf 1 0.000000 0 inf 1 0 1 2 0 0 0.000000 0 inf 1 0.000000 0 inf 1 0 1 3 0 
.
error
$State_does_not_satisfy_guards_of_transition.
error
$State_does_not_satisfy_guards_of_transition.
ok
4 1 1 0 0 2 0 0 2.500000 1 inf 1 ok
0 0.000000 0 inf 1 0.000000 0 inf 1 0 1 2 0 0 0.000000 0 inf 1 0.000000 0 inf 1 0 1 3 0 
.
error
$State_does_not_satisfy_guards_of_transition.
ok
4 1 0 1 0 2 0 0 2.500000 1 inf 1 ok
0 0.000000 0 inf 1 0.000000 0 inf 1 0 1 3 0 
.
ok
4 0 0 0 2 2 0 0 2.500000 1 inf 1 ok
0 0.000000 0 inf 1 0.000000 0 inf 1 0 2 0 1 1 1 
.
ok
.
1
n 
.
t(0) 
.
P0
P0
.
P1
P1
.
P2
P2
.
.
error
$State_does_not_satisfy_guards_of_transition.
error
$State_does_not_satisfy_guards_of_transition.
ok
3 1 0 1 2 0 0 0 0 inf 1 ok
0 0.000000 0 inf 1 0.000000 0 inf 1 0 1 1 0 
.
ok
3 0 0 1 2 0 0 0 0 inf 1 ok
0 0.000000 0 inf 1 0.000000 0 inf 1 0 1 0 0 0 0.000000 0 inf 1 0.000000 0 inf 1 0 1 1 0 0 0.000000 0 inf 1 0.000000 0 inf 1 0 2 0 1 1 1 
.
error
$State_does_not_satisfy_guards_of_transition.
ok
3 1 0 1 2 1 0 0 0 inf 1 ok
0 0.000000 0 inf 1 0.000000 0 inf 1 0 1 1 0 
.
ok
3 1 1 1 2 1 0 0 0 inf 1 ok

.
ok
.
1

.
t(0) x 
.
S
S
.
R
R
.
W
W
.
.
ok
3 1 1 0 2 0 0 2.500000 1 inf 1 ok
0 0.000000 0 inf 1 0.000000 0 inf 1 0 1 2 0 
.
ok
3 0 0 1 2 0 0 2.500000 1 inf 1 ok
0 0.000000 0 inf 1 0.000000 0 inf 1 0 2 0 0 1 0 0 0.000000 0 inf 1 0.000000 0 inf 1 0 2 0 1 1 1 
.
