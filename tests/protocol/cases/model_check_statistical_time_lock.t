A run whose process may leave its location only after the location's
invariant has ended: time stops at x = 5 with no edge enabled. Every
statistical query meets this time-lock and answers E with the state where
time stopped (a simulation draws its run up to there), and the engine goes
on. The same when another process would move, but only after the
invariant of the first has ended.
--- input
newXMLSystem2
<nta>
<declaration>clock x;</declaration>
<template>
<name>P</name>
<location id="a"><name>A</name><label kind="invariant">x &lt;= 5</label></location>
<location id="b"><name>B</name></location>
<init ref="a"/>
<transition><source ref="a"/><target ref="b"/><label kind="guard">x &gt; 5</label></transition>
</template>
<system>system P;</system>
</nta>
.
modelCheck
simulate 1 [<=10] {x}
.
modelCheck
Pr[<=10]([] x <= 5)
.
modelCheck
Pr[<=10](<> P.B)
.
modelCheck
Pr[<=10](<> P.B) >= 0.5
.
newXMLSystem2
<nta>
<declaration>clock x;</declaration>
<template>
<name>P</name>
<location id="a"><name>A</name><label kind="invariant">x &lt;= 5</label></location>
<location id="b"><name>B</name></location>
<init ref="a"/>
<transition><source ref="a"/><target ref="b"/><label kind="guard">x &gt; 5</label></transition>
</template>
<template>
<name>Q</name>
<location id="a"><name>A</name><label kind="invariant">x &lt;= 8</label></location>
<location id="b"><name>B</name></location>
<init ref="a"/>
<transition><source ref="a"/><target ref="b"/><label kind="guard">x &gt;= 7</label></transition>
</template>
<system>system P, Q;</system>
</nta>
.
modelCheck
Pr[<=10](<> Q.B)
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
.
ok
E
M State
( P..A )
[ x=5 #time=5 ]

is time-locked..
\
P 'Simulations (1)' 'time' 'value'\
D 'x' l 0xff0000 2 0 0 5 5 \
.
-1 0 
ok
E
M State
( P..A )
[ x=5 #time=5 ]

is time-locked..
\
.
-1 0 
ok
E
M State
( P..A )
[ x=5 #time=5 ]

is time-locked..
\
.
-1 0 
ok
E
M State
( P..A )
[ x=5 #time=5 ]

is time-locked..
\
.
-1 0 
ok
.
1

.
t(0) x 
.
P
P
.
Q
Q
.
.
ok
E
M State
( P..A Q..A )
[ x=5 #time=5 ]

is time-locked..
\
.
-1 0 
