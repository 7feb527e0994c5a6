Once the client has asked for the system information, progress records are
written before the reply of each query: one before the check and one after
it at least, the first with the load 0; the third figure has no source and
is always 0. The figures are those of the moment, hence a pattern.
--- input
getSystemInfo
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
E<> P.B
.
--- output-pattern
ok
\.
ok
[0-9]+ [0-9]+ [0-9]+
\.
ok
\.
1
n 
\.
t\(0\) x 
\.
P
P
\.
\.
progress
0( [0-9]+){2} 0( [0-9]+){6} \.
(progress
-?[0-9]+( [0-9]+){2} 0( [0-9]+){6} \.
)+ok
T
\.
-1 0 
