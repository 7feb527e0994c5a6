A query's error reply carries its first error alone, so that error says
what was written and what is written instead: an implication is `imply`,
a path quantifier one word, a bound query `sup: e` or `sup{p}: e`, an
unknown character is named, and every count and bound of the runs that is
not a whole number is named with its value.
--- input
newXMLSystem3
<nta>
<declaration>// Three stations share a bus; each sends when its timer allows.
broadcast chan send[3];
int[0,10] n;
clock t;</declaration>
<template>
<name>Station</name>
<parameter>const int[0,2] id</parameter>
<declaration>clock x;</declaration>
<location id="a"><name>A</name><label kind="invariant">x &lt;= 4</label></location>
<location id="b"><name>B</name></location>
<init ref="a"/>
<transition><source ref="a"/><target ref="b"/><label kind="guard">x &gt;= 2 &amp;&amp; n &lt; 10</label><label kind="synchronisation">send[id]!</label><label kind="assignment">n++</label></transition>
</template>
<system>system Station;</system>
</nta>
.
modelCheck
E<> Station(0).A => Station(0).B
.
modelCheck
E<> Station(0).A imply Station(0).B
.
modelCheck
E <> Station(1).B
.
modelCheck
sup Station(2).x
.
modelCheck
sup: Station(2).x
.
modelCheck
E<> n @ 2
.
modelCheck
simulate 1.5 [<=7] {n}
.
modelCheck
simulate 2 [<=7.5] {n}
.
modelCheck
simulate 2 [<=7] {n} : 2.5 : n > 1
.
modelCheck
E[<=1e1; 5](max: n)
.
modelCheck
E[<=10; 5.5](max: n)
.
modelCheck
Pr[<=10.5](<> Station(0).B)
.
quit
--- output
ok
.
ok
.
1
n 
.
t(0) t Station(0).x Station(1).x Station(2).x 
.
Station(0)
Station
id
0.
.
.
Station(1)
Station
id
1.
.
.
Station(2)
Station
id
2.
.
.
.
error
$Unknown_symbol: => (an implication is written imply).
ok
T
.
-1 0 
error
$Unknown_identifier: E (a path quantifier is one word: E<>, E[], A<> or A[], without a blank).
error
$Unknown_identifier: sup (a bound is asked as sup: expr or sup{condition}: expr).
ok
T
M sup{true}:
Station[2]..x < inf
\
.
-1 0 
error
$Unknown_symbol: @.
error
$Integer_expected: the number of runs must be a whole number, not 1..500000.
error
$Integer_expected: the time bound of the runs must be a whole number, not 7..500000.
error
$Integer_expected: the number of runs to keep must be a whole number, not 2..500000.
error
$syntax_error: $unexpected identifier, $expecting ';' (1e1 is the number 1 and the name e1: a real number has a point, 1..0e1).
error
$Integer_expected: the number of runs must be a whole number, not 5..500000.
error
$Integer_expected: the time bound of the runs must be a whole number, not 10..500000.
