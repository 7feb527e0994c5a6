Within a 72 MiB budget, an A<>, E[] or leads-to search that runs out
gives back all it took: after each, an A[] search of a new model, which
fits that budget in a fresh engine, answers as it does there.
--- env
KORVEN_MEMORY_BUDGET=72
--- input
newXMLSystem3
<nta><declaration>clock x; int[0,60000] a, b, c;</declaration><template><name>P</name><location id="a"><name>A</name><label kind="invariant">x &lt;= 1</label></location><init ref="a"/><transition><source ref="a"/><target ref="a"/><label kind="guard">a &lt; 60000</label><label kind="assignment">a++, x = 0</label></transition><transition><source ref="a"/><target ref="a"/><label kind="guard">b &lt; 60000</label><label kind="assignment">b++, x = 0</label></transition><transition><source ref="a"/><target ref="a"/><label kind="guard">c &lt; 60000</label><label kind="assignment">c++, x = 0</label></transition></template><system>system P;</system></nta>
.
modelCheck
A<> a == 60000 && b == 60000 && c == 60000
.
newXMLSystem3
<nta><declaration>int[0,75] a, b, c;</declaration><template><name>P</name><location id="a"><name>A</name></location><init ref="a"/><transition><source ref="a"/><target ref="a"/><label kind="guard">a &lt; 75</label><label kind="assignment">a++</label></transition><transition><source ref="a"/><target ref="a"/><label kind="guard">b &lt; 75</label><label kind="assignment">b++</label></transition><transition><source ref="a"/><target ref="a"/><label kind="guard">c &lt; 75</label><label kind="assignment">c++</label></transition></template><system>system P;</system></nta>
.
modelCheck
A[] not (a == 75 && b == 75 && c == 75 + 1)
.
newXMLSystem3
<nta><declaration>clock x; int[0,60000] a, b, c;</declaration><template><name>P</name><location id="a"><name>A</name><label kind="invariant">x &lt;= 1</label></location><init ref="a"/><transition><source ref="a"/><target ref="a"/><label kind="guard">a &lt; 60000</label><label kind="assignment">a++, x = 0</label></transition><transition><source ref="a"/><target ref="a"/><label kind="guard">b &lt; 60000</label><label kind="assignment">b++, x = 0</label></transition><transition><source ref="a"/><target ref="a"/><label kind="guard">c &lt; 60000</label><label kind="assignment">c++, x = 0</label></transition></template><system>system P;</system></nta>
.
modelCheck
E[] not (a == 60000 && b == 60000 && c == 60000)
.
newXMLSystem3
<nta><declaration>int[0,75] a, b, c;</declaration><template><name>P</name><location id="a"><name>A</name></location><init ref="a"/><transition><source ref="a"/><target ref="a"/><label kind="guard">a &lt; 75</label><label kind="assignment">a++</label></transition><transition><source ref="a"/><target ref="a"/><label kind="guard">b &lt; 75</label><label kind="assignment">b++</label></transition><transition><source ref="a"/><target ref="a"/><label kind="guard">c &lt; 75</label><label kind="assignment">c++</label></transition></template><system>system P;</system></nta>
.
modelCheck
A[] not (a == 75 && b == 75 && c == 75 + 1)
.
newXMLSystem3
<nta><declaration>clock x; int[0,60000] a, b, c;</declaration><template><name>P</name><location id="a"><name>A</name><label kind="invariant">x &lt;= 1</label></location><init ref="a"/><transition><source ref="a"/><target ref="a"/><label kind="guard">a &lt; 60000</label><label kind="assignment">a++, x = 0</label></transition><transition><source ref="a"/><target ref="a"/><label kind="guard">b &lt; 60000</label><label kind="assignment">b++, x = 0</label></transition><transition><source ref="a"/><target ref="a"/><label kind="guard">c &lt; 60000</label><label kind="assignment">c++, x = 0</label></transition></template><system>system P;</system></nta>
.
modelCheck
P.A --> (a == 60000 && b == 60000 && c == 60000)
.
newXMLSystem3
<nta><declaration>int[0,75] a, b, c;</declaration><template><name>P</name><location id="a"><name>A</name></location><init ref="a"/><transition><source ref="a"/><target ref="a"/><label kind="guard">a &lt; 75</label><label kind="assignment">a++</label></transition><transition><source ref="a"/><target ref="a"/><label kind="guard">b &lt; 75</label><label kind="assignment">b++</label></transition><transition><source ref="a"/><target ref="a"/><label kind="guard">c &lt; 75</label><label kind="assignment">c++</label></transition></template><system>system P;</system></nta>
.
modelCheck
A[] not (a == 75 && b == 75 && c == 75 + 1)
.
quit
--- output
ok
.
ok
.
1
a b c 
.
t(0) x 
.
P
P
.
.
.
error
$memory_exhausted
.
ok
.
1
a b c 
.
t(0) 
.
P
P
.
.
.
ok
T
.
-1 0 
ok
.
1
a b c 
.
t(0) x 
.
P
P
.
.
.
error
$memory_exhausted
.
ok
.
1
a b c 
.
t(0) 
.
P
P
.
.
.
ok
T
.
-1 0 
ok
.
1
a b c 
.
t(0) x 
.
P
P
.
.
.
error
$memory_exhausted
.
ok
.
1
a b c 
.
t(0) 
.
P
P
.
.
.
ok
T
.
-1 0 
