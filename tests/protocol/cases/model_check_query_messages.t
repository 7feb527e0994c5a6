Refused queries say what is wrong and where, in their message: a clock
compared with a number that may have a fraction quotes the comparison, a
sup or inf value that is neither an integer expression nor a single clock
is quoted, a probability whose path formula lacks its <> or [] says so
(rather than that ')' came unexpected), and a test whose indifference
region does not fit between its bound and 0 or 1 names the bound's range
in the statistical option's terms.
--- input
newXMLSystem3
<nta>
<declaration>clock x, y; int n; broadcast chan go;</declaration>
<template>
<name>P</name>
<declaration>clock z;</declaration>
<location id="a"><name>A</name><label kind="invariant">x &lt;= 5</label></location>
<location id="b"><name>B</name></location>
<init ref="a"/>
<transition><source ref="a"/><target ref="b"/><label kind="guard">x &gt;= 2</label><label kind="synchronisation">go!</label><label kind="assignment">n = 1</label></transition>
</template>
<system>system P;</system>
</nta>
.
modelCheck
E<> P.z > 2.5
.
modelCheck
E<> x - y >= 1.5
.
modelCheck
sup{P.B}: x - y
.
modelCheck
inf: n, x - y
.
modelCheck
Pr[<=5](P.B)
.
modelCheck
Pr[<=5](P.B && n == 1) >= 0.5
.
modelCheck
Pr[<=20](<> P.B) >= 0.01
.
modelCheck
Pr[<=20](<> P.B) >= 0.995
.
--- output
ok
.
ok
.
1
n 
.
t(0) x y P.z 
.
P
P
.
.
.
error
$Type_error: clocks are compared with integers only, not in P..z > 2..500000.
error
$Type_error: clocks are compared with integers only, not in x - y >= 1..500000.
error
$Type_error: sup and inf take integer expressions and single clocks, not x - y.
error
$Type_error: sup and inf take integer expressions and single clocks, not x - y.
error
$syntax_error: Pr needs <> or [] before its condition, or the form p U q.
error
$syntax_error: Pr needs <> or [] before its condition, or the form p U q.
error
Invalid theta-delta = 0: a test's bound must lie above deltaMinus (0..01) and below 1 - deltaPlus (0..99) for >=, above deltaPlus and below 1 - deltaMinus for <=; deltaMinus and deltaPlus are the first two statistical values.
error
Invalid theta+delta = 1..005: a test's bound must lie above deltaMinus (0..01) and below 1 - deltaPlus (0..99) for >=, above deltaPlus and below 1 - deltaMinus for <=; deltaMinus and deltaPlus are the first two statistical values.
