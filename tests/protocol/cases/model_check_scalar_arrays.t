Arrays of booleans (in rows), meta integers, constants and channels over
the protocol: the description and the initial states show the packed
booleans and meta cells in order, searches read and write cells at computed
indices (each process's own entries, channels chosen by a select and by an
expression), and sup bounds meta cells.
--- input
newXMLSystem2
<nta>
<declaration>const int W[3] = {2, 1, 3}; bool done[3][2]; meta int[0,9] seen[3]; urgent chan go[3]; broadcast chan all[2]; int[0,9] total; const bool odd[2][2] = {{false, true}, {true, false}};</declaration>
<template>
<name>P</name>
<parameter>const int[0,2] id</parameter>
<location id="a"><name>A</name></location>
<location id="b"><name>B</name></location>
<location id="c"><name>C</name></location>
<init ref="a"/>
<transition><source ref="a"/><target ref="b"/><label kind="guard">!done[id][0]</label><label kind="synchronisation">go[id]?</label><label kind="assignment">done[id][0] = true, seen[id] = W[id], total = total + W[id]</label></transition>
<transition><source ref="b"/><target ref="c"/><label kind="synchronisation">all[id % 2]?</label><label kind="assignment">done[id][1] = odd[id % 2][1]</label></transition>
</template>
<template>
<name>Q</name>
<location id="l"><name>L</name></location>
<init ref="l"/>
<transition><source ref="l"/><target ref="l"/><label kind="select">i : int[0,2]</label><label kind="synchronisation">go[i]!</label></transition>
<transition><source ref="l"/><target ref="l"/><label kind="select">j : int[0,1]</label><label kind="guard">total == 6</label><label kind="synchronisation">all[j]!</label></transition>
</template>
<system>system P, Q;</system>
</nta>
.
getInitialState
concreteGetInitial
modelCheck
E<> done[0][0] && done[1][0] && done[2][0] && total == 6
.
modelCheck
A[] seen[1] <= 1 && seen[2] != 2
.
modelCheck
sup: total, seen[2]
.
modelCheck
E<> P(1).C && !done[1][1] && P(0).C && done[0][1]
.
modelCheck
A[] !(P(0).C && P(2).C && done[0][1])
.
version
--- output
ok
.
ok
.
1
done[0][0] done[0][1] done[1][0] done[1][1] done[2][0] done[2][1] total seen[0] seen[1] seen[2] 
.
t(0) 
.
P(0)
P
id
0.
.
P(1)
P
id
1.
.
P(2)
P
id
2.
.
Q
Q
.
.
ok
0 0 0 0 
.
.
0 0 0 0 0 0 0 0 0 0 
.
ok
4 0 0 0 0 11 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0.000000 0 
.
ok
T
.
-1 0 
ok
T
.
-1 0 
ok
T
M sup{true}:
total <= 6
seen[2] <= 3
\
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
(Development) KORVEN version 0..1..0, December 2026 -- server...
