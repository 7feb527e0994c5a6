A bound or a number of runs that is not a whole number is refused when the
property is compiled, as the bound of a simulation is; the engine answers
the next query.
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
Pr[<=7.5](<> P.B)
.
modelCheck
Pr[x<=7.5](<> P.B)
.
modelCheck
Pr[<=7.5](<> P.B) >= 0.5
.
modelCheck
Pr[<=7.5](<> P.B) >= Pr[<=10]([] P.A)
.
modelCheck
E[<=7.5; 10](max: n)
.
modelCheck
E[<=7; 2.5](max: n)
.
modelCheck
simulate 5 [<=7.5] {n}
.
modelCheck
E<> P.B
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
error
$Integer_expected: the time bound of the runs must be a whole number, not 7..500000.
error
$Integer_expected: the clock bound of the runs must be a whole number, not 7..500000.
error
$Integer_expected: the time bound of the runs must be a whole number, not 7..500000.
error
$Integer_expected: the time bound of the runs must be a whole number, not 7..500000.
error
$Integer_expected: the time bound of the runs must be a whole number, not 7..500000.
error
$Integer_expected: the number of runs must be a whole number, not 2..500000.
error
$Integer_expected: the time bound of the runs must be a whole number, not 7..500000.
ok
T
.
-1 0 
