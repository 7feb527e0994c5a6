Why a check answers E: each error it met is an M line of the statistics
section, as the model writes a diagnostic (message, element path, line and
column), for symbolic reachability, liveness, leads-to, sup, and every
statistical kind. The process index 7 of Train(7) lies outside the
parameter range 0..3: a fault of the query itself, which is an error reply
whose lines and columns count from 1, as at load.
--- input
newXMLSystem2
<nta>
<declaration>int[0,2] n = 0;</declaration>
<template><name>P</name><location id="l"><name>L</name></location><init ref="l"/>
<transition><source ref="l"/><target ref="l"/><label kind="assignment">n = n + 1</label></transition>
</template>
<system>system P;</system>
</nta>
.
modelCheck
A[] n <= 2
.
modelCheck
E<> n == 5
.
modelCheck
sup: n
.
newXMLSystem2
<nta>
<declaration>clock x; int[0,2] n;</declaration>
<template><name>P</name>
<location id="a"><name>A</name><label kind="invariant">x &lt;= 1</label></location>
<init ref="a"/>
<transition><source ref="a"/><target ref="a"/><label kind="guard">x &gt;= 1</label><label kind="assignment">x = 0, n = n + 1</label></transition>
</template>
<system>system P;</system>
</nta>
.
modelCheck
A[] true
.
modelCheck
E[] true
.
modelCheck
n == 0 --> n == 2
.
modelCheck
sup: x
.
modelCheck
Pr[<=10](<> n == 3)
.
modelCheck
simulate 1 [<=10] {n}
.
modelCheck
E[<=10; 5](max: n)
.
modelCheck
MITL ((n >= 0) U[0;10] (n == 7))
.
modelCheck
A[] n <= 2
.
newXMLSystem2
<nta>
<declaration>typedef int[0,3] id_t;</declaration>
<template><name>Train</name><parameter>const id_t id</parameter><location id="a"><name>Appr</name></location><location id="c"><name>Cross</name></location><init ref="a"/>
<transition><source ref="a"/><target ref="c"/></transition>
</template>
<system>system Train;</system>
</nta>
.
modelCheck
E<> Train(2).Cross
.
modelCheck
E<> Train(7).Cross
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
ok
E
M Assignment is out of range in /nta/template[1]/transition[1]/label[1] at line 1 column 0 to line 1 column 9\
.
-1 0 
ok
E
M Assignment is out of range in /nta/template[1]/transition[1]/label[1] at line 1 column 0 to line 1 column 9\
.
-1 0 
ok
E
M Assignment is out of range in /nta/template[1]/transition[1]/label[1] at line 1 column 0 to line 1 column 9\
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
M Assignment is out of range in /nta/template[1]/transition[1]/label[2] at line 1 column 7 to line 1 column 16\
.
-1 0 
ok
E
M Assignment is out of range in /nta/template[1]/transition[1]/label[2] at line 1 column 7 to line 1 column 16\
.
-1 0 
ok
E
M Assignment is out of range in /nta/template[1]/transition[1]/label[2] at line 1 column 7 to line 1 column 16\
.
-1 0 
ok
E
M Assignment is out of range in /nta/template[1]/transition[1]/label[2] at line 1 column 7 to line 1 column 16\
.
-1 0 
ok
E
M Assignment is out of range in /nta/template[1]/transition[1]/label[2] at line 1 column 7 to line 1 column 16\
.
-1 0 
ok
E
M Assignment is out of range in /nta/template[1]/transition[1]/label[2] at line 1 column 7 to line 1 column 16\
P 'Simulations (1)' 'time' 'value'\
D 'n' l 0xff0000 6 0 0 1 0 1 1 2 1 2 2 3 2 \
.
-1 0 
ok
E
M Assignment is out of range in /nta/template[1]/transition[1]/label[2] at line 1 column 7 to line 1 column 16\
.
-1 0 
ok
E
M Assignment is out of range in /nta/template[1]/transition[1]/label[2] at line 1 column 7 to line 1 column 16\
.
-1 0 
ok
E
M Assignment is out of range in /nta/template[1]/transition[1]/label[2] at line 1 column 7 to line 1 column 16\
.
-1 0 
ok
.
1

.
t(0) 
.
Train(0)
Train
id
0.
.
Train(1)
Train
id
1.
.
Train(2)
Train
id
2.
.
Train(3)
Train
id
3.
.
.
ok
T
.
-1 0 
error
Index out of range at line 1 column 5 to line 1 column 13.
