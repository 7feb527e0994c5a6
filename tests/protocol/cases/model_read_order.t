A model's elements in another order than the usual one: the system
before the templates, a transition before the locations it names, the
init among them. An invariant on a transition is a warning, as nothing
reads it; a second guard on one edge refuses the model where it would
replace the first. A clock takes a boolean as 0 or 1, but a clock's value
goes into no boolean. A declaration that loses names to a syntax error is
the one error reported, not the names it lost where later labels use them.
--- input
newXMLSystem3
<nta>
<declaration>// A level crossing: two trains, a gate that closes before a train may pass.
clock x;
chan appr[2], leave[2];
int[0,2] inside;</declaration>
<system>T0 = Train(0); T1 = Train(1);
system T0, T1, Gate;</system>
<template>
<name>Train</name>
<parameter>const int[0,1] id</parameter>
<declaration>clock y;</declaration>
<transition><source ref="far"/><target ref="near"/><label kind="synchronisation">appr[id]!</label><label kind="assignment">y = 0</label></transition>
<transition><source ref="near"/><target ref="far"/><label kind="guard">y &gt;= 3</label><label kind="synchronisation">leave[id]!</label></transition>
<location id="near"><name>Near</name><label kind="invariant">y &lt;= 5</label></location>
<init ref="far"/>
<location id="far"><name>Far</name></location>
</template>
<template>
<name>Gate</name>
<location id="open"><name>Open</name></location>
<location id="closed"><name>Closed</name></location>
<init ref="open"/>
<transition><source ref="open"/><target ref="closed"/><label kind="select">i : int[0,1]</label><label kind="synchronisation">appr[i]?</label><label kind="assignment">inside++</label></transition>
<transition><source ref="closed"/><target ref="closed"/><label kind="select">i : int[0,1]</label><label kind="guard">inside &lt; 2</label><label kind="synchronisation">appr[i]?</label><label kind="assignment">inside++</label></transition>
<transition><source ref="closed"/><target ref="open"/><label kind="select">i : int[0,1]</label><label kind="guard">inside == 1</label><label kind="synchronisation">leave[i]?</label><label kind="assignment">inside--</label></transition>
<transition><source ref="closed"/><target ref="closed"/><label kind="select">i : int[0,1]</label><label kind="guard">inside == 2</label><label kind="synchronisation">leave[i]?</label><label kind="assignment">inside--</label></transition>
</template>
</nta>
.
modelCheck
A[] (T0.Near or T1.Near) imply Gate.Closed
.
modelCheck
E<> T0.Near and T1.Near
.
newXMLSystem3
<nta>
<declaration>clock x;
bool bellOn;</declaration>
<template>
<name>Bell</name>
<location id="quiet"><name>Quiet</name><label kind="invariant">x &lt;= 4</label></location>
<location id="ring"><name>Ring</name></location>
<init ref="quiet"/>
<transition><source ref="quiet"/><target ref="ring"/><label kind="guard">x &gt;= 2</label><label kind="invariant">x &lt;= 1</label><label kind="assignment">bellOn = true</label></transition>
</template>
<template>
<name>Timer</name>
<location id="run"><name>Run</name></location>
<location id="done"><name>Done</name></location>
<init ref="run"/>
<transition><source ref="run"/><target ref="done"/><label kind="assignment">x = true</label></transition>
</template>
<system>system Bell, Timer;</system>
</nta>
.
modelCheck
E<> Bell.Ring
.
modelCheck
E<> Timer.Done && x == 1
.
newXMLSystem3
<nta>
<declaration>clock x;
bool bellOn;</declaration>
<template>
<name>Bell</name>
<location id="quiet"><name>Quiet</name></location>
<location id="ring"><name>Ring</name></location>
<init ref="quiet"/>
<transition><source ref="quiet"/><target ref="ring"/><label kind="guard">x &gt;= 2</label><label kind="guard">x &gt;= 4</label><label kind="assignment">bellOn = true</label></transition>
</template>
<system>system Bell;</system>
</nta>
.
newXMLSystem3
<nta>
<declaration>clock x;
bool bellOn;</declaration>
<template>
<name>Bell</name>
<location id="quiet"><name>Quiet</name></location>
<location id="ring"><name>Ring</name></location>
<init ref="quiet"/>
<transition><source ref="quiet"/><target ref="ring"/><label kind="guard">x &gt;= 2</label><label kind="assignment">bellOn = x</label></transition>
</template>
<system>system Bell;</system>
</nta>
.
newXMLSystem3
<nta>
<declaration>clock x
int[0,3] n;
chan go;</declaration>
<template>
<name>P</name>
<location id="a"><name>A</name><label kind="invariant">x &lt;= 5</label></location>
<location id="b"><name>B</name></location>
<init ref="a"/>
<transition><source ref="a"/><target ref="b"/><label kind="guard">x &gt;= 1 &amp;&amp; n &lt; 2</label><label kind="synchronisation">go!</label><label kind="assignment">n = n + 1</label></transition>
</template>
<template>
<name>Q</name>
<location id="a"><name>A</name></location>
<init ref="a"/>
<transition><source ref="a"/><target ref="a"/><label kind="synchronisation">go?</label><label kind="assignment">n = 0</label></transition>
</template>
<system>system P, Q;</system>
</nta>
.
quit
--- output
ok
.
ok
.
1
inside 
.
t(0) x T0.y T1.y 
.
T0
Train
id
0.
.
.
T1
Train
id
1.
.
.
Gate
Gate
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
warning
/nta/template[1]/transition[1]/label[2].
1 1 1 2
A label of kind invariant is ignored on a transition.
.
1
bellOn 
.
t(0) x 
.
Bell
Bell
.
.
Timer
Timer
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
error
/nta/template[1]/transition[1]/label[2].
1 1 1 2
$Only_one_guard_is_allowed.
.
0
ok
error
/nta/template[1]/transition[1]/label[2].
1 1 1 11
$Incompatible_types: a clock, or a condition on one, cannot be stored in an integer or a boolean.
.
0
ok
error
/nta/declaration.
2 1 2 4
$syntax_error: $unexpected 'int', $expecting ';' $or ','.
.
0
