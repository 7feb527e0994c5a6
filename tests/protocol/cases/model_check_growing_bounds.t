sup and inf over a clock that a cycle lets grow without a reset: the search
ends, and a sup is approximate (M) wherever a state met the condition, as
the clock is guessed to grow for ever; an inf above the constants is exact.
Many states that differ only in a bounded clock, none following another,
keep its exact bound and a definite letter.
--- input
newXMLSystem2
<nta>
<declaration>clock x, y;</declaration>
<template>
<name>P</name>
<location id="l"><name>L</name><label kind="invariant">x &lt;= 1</label></location>
<init ref="l"/>
<transition><source ref="l"/><target ref="l"/><label kind="assignment">x = 0</label></transition>
</template>
<system>system P;</system>
</nta>
.
modelCheck
sup: y
.
modelCheck
sup{false}: y
.
modelCheck
inf{false}: y
.
modelCheck
inf{y > 5}: y
.
modelCheck
sup: x, y
.
newXMLSystem2
<nta>
<declaration>clock x, y;</declaration>
<template>
<name>P</name>
<location id="a"><name>A</name><label kind="invariant">x &lt;= 40</label></location>
<location id="d"><name>D</name><label kind="invariant">x &lt;= 0</label></location>
<init ref="a"/>
<transition><source ref="a"/><target ref="d"/><label kind="select">k : int[0,40]</label><label kind="guard">x == k</label><label kind="assignment">x = 0</label></transition>
</template>
<system>system P;</system>
</nta>
.
modelCheck
sup{P.D}: y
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
M sup{true}:
y < inf
\
.
-1 0 
ok
T
M sup{false}:
y ???
\
.
-1 0 
ok
T
M inf{false}:
y ???
\
.
-1 0 
ok
T
M inf{y > 5}:
y > 5
\
.
-1 0 
ok
M
M sup{true}:
x <= 1
y < inf
\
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
T
M sup{P..D}:
y <= 40
\
.
-1 0 
