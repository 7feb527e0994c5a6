sup and inf: the bound of each expression over the states that meet the
condition, ' ???' for one that no such state reached. A clock's lowest value
reached both strictly and non-strictly is the non-strict bound, whatever the
order in which the states are found. The conditions true and false print as such.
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
sup: x
.
modelCheck
sup{P.A}: x
.
modelCheck
inf{P.B}: x
.
modelCheck
sup: n
.
modelCheck
sup{false}: n, x
.
newXMLSystem2
<nta>
<declaration>clock x; int[0,3] n;</declaration>
<template>
<name>P</name>
<location id="a"><name>A</name><label kind="invariant">x &lt;= 3</label></location>
<location id="b"><name>B</name></location>
<init ref="a"/>
<transition><source ref="a"/><target ref="b"/><label kind="guard">x &gt;= 2</label><label kind="assignment">n = 1</label></transition>
<transition><source ref="a"/><target ref="b"/><label kind="guard">x &gt; 2</label><label kind="assignment">n = 2</label></transition>
</template>
<system>system P;</system>
</nta>
.
modelCheck
inf{P.B}: x, n
.
modelCheck
sup{P.B}: n
.
newXMLSystem2
<nta>
<declaration>clock x; int[0,3] n;</declaration>
<template>
<name>P</name>
<location id="a"><name>A</name><label kind="invariant">x &lt;= 3</label></location>
<location id="b"><name>B</name></location>
<init ref="a"/>
<transition><source ref="a"/><target ref="b"/><label kind="guard">x &gt; 2</label><label kind="assignment">n = 1</label></transition>
<transition><source ref="a"/><target ref="b"/><label kind="guard">x &gt;= 2</label><label kind="assignment">n = 2</label></transition>
</template>
<system>system P;</system>
</nta>
.
modelCheck
inf{P.B}: x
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
M sup{true}:
x < inf
\
.
-1 0 
ok
T
M sup{P..A}:
x <= 5
\
.
-1 0 
ok
T
M inf{P..B}:
x >= 2
\
.
-1 0 
ok
T
M sup{true}:
n <= 1
\
.
-1 0 
ok
T
M sup{false}:
n ???
x ???
\
.
-1 0 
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
M inf{P..B}:
x >= 2
n >= 1
\
.
-1 0 
ok
T
M sup{P..B}:
n <= 2
\
.
-1 0 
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
M inf{P..B}:
x >= 2
\
.
-1 0 
