A fault of the model met by a random run leaves no verdict: the letter is
E and the report the only text, for a test and an estimate alike. A run
that takes a million steps without time passing is Zeno. A location that
may wait for ever without a rate is refused as an error, and the next query
on the same model runs.
--- input
newXMLSystem2
<nta>
<declaration>clock x; int[0,100] n;</declaration>
<template>
<name>P</name>
<location id="a"><name>A</name><label kind="invariant">x &lt;= 5</label></location>
<init ref="a"/>
</template>
<system>system P;</system>
</nta>
.
modelCheck
Pr[<=10](<> n >= 5) >= 0.5
.
modelCheck
Pr[<=10](<> n >= 5)
.
newXMLSystem2
<nta>
<declaration>clock x; int[0,100] n;</declaration>
<template>
<name>P</name>
<location id="a"><name>A</name><urgent/></location>
<init ref="a"/>
<transition><source ref="a"/><target ref="a"/></transition>
</template>
<system>system P;</system>
</nta>
.
modelCheck
Pr[<=10](<> n >= 5) >= 0.5
.
newXMLSystem2
<nta>
<declaration>clock x; int[0,100] n;</declaration>
<template>
<name>P</name>
<location id="a"><name>A</name></location>
<location id="b"><name>B</name></location>
<init ref="a"/>
<transition><source ref="a"/><target ref="b"/><label kind="guard">x &gt;= 1</label><label kind="assignment">n = 5</label></transition>
</template>
<system>system P;</system>
</nta>
.
modelCheck
Pr[<=10](<> n >= 5)
.
modelCheck
Pr[#<=0](<> n >= 5)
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
E
M Location P..A
[ x=5 #time=5 ]
n=0 
is time-locked..
\
.
-1 0 
ok
E
M Location P..A
[ x=5 #time=5 ]
n=0 
is time-locked..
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
E
M Run exceeds 1000000 steps: probably Zeno behavior..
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
error
Location P..A has unbounded delay but no positive rate...
ok
T
M (738 runs) Pr(<> ......) in [0,0..05]
with confidence 0..95..
\
R [0,0..05]\
.
-1 0 
