Priorities that block a lower transition in a window of its zone: P's
edge, below R's, is blocked while 3 <= x <= 5 and enabled below and above
it, so from P.A with x <= 10 no part is deadlocked, no path stays in P.A
and every path reaches P.B. The simulator lists P's edge from both pieces
and no deadlocked zone. With P's edge guarded x <= 5 the part 5 < x <= 10
is a real deadlock, where time stops at A's invariant: E[] P.A holds and
the simulator lists that part as a "1" record. The same with channel
priorities, the higher synchronisation on b guarded x >= 3 by its emitter
and x <= 5 by its receiver: the send on a fires from both pieces.
--- input
newXMLSystem2
<nta>
<declaration>clock x;</declaration>
<template>
<name>P</name>
<location id="a"><name>A</name><label kind="invariant">x &lt;= 10</label></location>
<location id="b"><name>B</name></location>
<init ref="a"/>
<transition><source ref="a"/><target ref="b"/></transition>
</template>
<template>
<name>R</name>
<location id="a"><name>A</name></location>
<location id="c"><name>C</name></location>
<init ref="a"/>
<transition><source ref="a"/><target ref="c"/><label kind="guard">x &gt;= 3 &amp;&amp; x &lt;= 5</label></transition>
</template>
<system>system P &lt; R;</system>
</nta>
.
modelCheck
E[] P.A
.
modelCheck
A<> P.B
.
getTransitions
0 0
.
1 0 20
.
.
0
.
newXMLSystem2
<nta>
<declaration>clock x;</declaration>
<template>
<name>P</name>
<location id="a"><name>A</name><label kind="invariant">x &lt;= 10</label></location>
<location id="b"><name>B</name></location>
<init ref="a"/>
<transition><source ref="a"/><target ref="b"/><label kind="guard">x &lt;= 5</label></transition>
</template>
<template>
<name>R</name>
<location id="a"><name>A</name></location>
<location id="c"><name>C</name></location>
<init ref="a"/>
<transition><source ref="a"/><target ref="c"/><label kind="guard">x &gt;= 3 &amp;&amp; x &lt;= 5</label></transition>
</template>
<system>system P &lt; R;</system>
</nta>
.
modelCheck
E[] P.A
.
getTransitions
0 0
.
1 0 20
.
.
0
.
newXMLSystem2
<nta>
<declaration>clock x; chan a, b; chan priority a &lt; b;</declaration>
<template>
<name>S</name>
<location id="a"><name>A</name><label kind="invariant">x &lt;= 10</label></location>
<location id="b"><name>B</name></location>
<init ref="a"/>
<transition><source ref="a"/><target ref="b"/><label kind="synchronisation">a!</label></transition>
</template>
<template>
<name>T</name>
<location id="a"><name>A</name></location>
<location id="b"><name>B</name></location>
<init ref="a"/>
<transition><source ref="a"/><target ref="b"/><label kind="guard">x &gt;= 3</label><label kind="synchronisation">b!</label></transition>
</template>
<template>
<name>U</name>
<location id="a"><name>A</name></location>
<location id="b"><name>B</name></location>
<init ref="a"/>
<transition><source ref="a"/><target ref="a"/><label kind="synchronisation">a?</label></transition>
<transition><source ref="a"/><target ref="b"/><label kind="guard">x &lt;= 5</label><label kind="synchronisation">b?</label></transition>
<transition><source ref="b"/><target ref="b"/><label kind="synchronisation">a?</label></transition>
</template>
<system>system S, T, U;</system>
</nta>
.
modelCheck
E[] S.A
.
modelCheck
A<> S.B
.
getTransitions
0 0 0
.
1 0 20
.
.
0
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
P
P
.
R
R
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
0
0 0 
.
0 1 -6
.
1 0 10
.
.

.
1 1 1

.
0 1 
.
0 1 -6
.
1 0 20
.
.

.
0
0 0 
.
0 1 0
.
1 0 7
.
.

.
1 0 1

.
1 0 
.
0 1 0
.
.

.
0
0 0 
.
0 1 -9
.
1 0 20
.
.

.
1 0 1

.
1 0 
.
0 1 -9
.
.

.

.
ok
.
1

.
t(0) x 
.
P
P
.
R
R
.
.
ok
T
.
-1 0 
ok
0
0 0 
.
0 1 -6
.
1 0 10
.
.

.
1 1 1

.
0 1 
.
0 1 -6
.
1 0 20
.
.

.
0
0 0 
.
0 1 0
.
1 0 7
.
.

.
1 0 1

.
1 0 
.
0 1 0
.
.

.
1
0 0 
.
0 1 -9
.
1 0 20
.
.

.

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
T
T
.
U
U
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
0
0 0 0 
.
0 1 0
.
1 0 7
.
.

.
2 0 1
2 1

.
1 0 0 
.
0 1 0
.
.

.
0
0 0 0 
.
0 1 -9
.
1 0 20
.
.

.
2 0 1
2 1

.
1 0 0 
.
0 1 -9
.
.

.
0
0 0 0 
.
0 1 -6
.
1 0 10
.
.

.
2 1 1
2 2

.
0 1 1 
.
0 1 -6
.
1 0 20
.
.

.

.
