Progress measures put reachability searches on the sweep-line list, which
answers as the search without them. Here the two measures n and (P.B : n)
give values that are not comparable, as (0 0) and (1 bottom): every state
of one value still lands in the one level of that value, so the state
kept for the next sweep is found again and the search ends; A[] explores
everything.
--- input
newXMLSystem3
<nta>
<declaration>int[0,3] n = 3;</declaration>
<template>
<name>P</name>
<location id="a"><name>A</name></location>
<location id="b"><name>B</name></location>
<init ref="a"/>
<transition><source ref="a"/><target ref="b"/><label kind="assignment">n = 3 - n</label></transition>
<transition><source ref="b"/><target ref="a"/><label kind="assignment">n = n &lt; 3 ? n + 1 : 3</label></transition>
</template>
<template>
<name>Q</name>
<location id="a"><name>A</name></location>
<location id="c"><name>C</name></location>
<init ref="a"/>
<transition><source ref="a"/><target ref="c"/></transition>
<transition><source ref="c"/><target ref="a"/><label kind="assignment">n = n &lt; 3 ? n + 1 : 3</label></transition>
</template>
<system>system P, Q; progress { n; P.B : n; }</system>
</nta>
.
modelCheck
E<> n == 0 && Q.C
.
modelCheck
A[] n >= 1 || P.B
.
modelCheck
E<> P.B && n == 2
.
--- output
ok
.
ok
.
1
n 
.
t(0) 
.
P
P
.
.
Q
Q
.
.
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
.
-1 0 
