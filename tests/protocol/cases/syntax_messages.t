Syntax errors name what the user wrote, never the grammar's names for it:
a number too large, a real number, "[]", the end of a line, and the one
token expected where there is one. Nesting deeper than the parser holds is
reported as an imply chain of that depth is. A document whose root is not
nta or that holds no system says so at its element; a document cut short
names libxml2's own first error.
--- input
newXMLSystem3
<nta>
<declaration>clock x; int n; int a[3];</declaration>
<template>
<name>P</name>
<parameter>const int id</parameter>
<location id="a"><name>A</name><label kind="invariant">x &lt;= 20</label></location>
<location id="b"><name>B</name></location>
<init ref="a"/>
<transition><source ref="a"/><target ref="b"/><label kind="guard">x &gt; id</label><label kind="assignment">n = n + 1</label></transition>
</template>
<system>P1 = P(1); P2 = P(2); P3 = P(3);
system P1, P2, P3;</system>
</nta>
.
modelCheck
Pr[<=10](<> P1.B) >= 1
.
modelCheck
E<> n > 2147483648
.
modelCheck
E<> n > 2147483649
.
modelCheck
simulate 2147483648 [<=10] {n}
.
modelCheck
E<> [] true
.
modelCheck
E<> n -
.
modelCheck
E<> a[1.5] == 0
.
modelCheck
E<> ((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((true))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))
.
modelCheck
E<> (((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((true)))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))
.
newXMLSystem2
<nta><declaration>int v;</declaration><template><name>P</name><location id="a"><name>A</name></location><init ref="a"/></template></nta>
.
newXMLSystem2
<model><system>system P;</system></model>
.
newXMLSystem2
<nta><declaration>int v;
.
newXMLSystem2
<nta><declaration>int a[4294967296];</declaration><template><name>P</name><location id="a"><name>A</name></location><init ref="a"/></template><system>system P;</system></nta>
.
--- output
ok
.
ok
.
1
n a[0] a[1] a[2] 
.
t(0) x 
.
P1
P
id
1.
.
.
P2
P
id
2.
.
.
P3
P
id
3.
.
.
.
error
$syntax_error: $unexpected number, $expecting real number.
error
$syntax_error: $unexpected number too large.
error
$Overflow.
error
$syntax_error: $unexpected number too large, $expecting number $or real number.
error
$syntax_error: $unexpected '[]'.
error
$syntax_error: $unexpected end of line.
error
$Incompatible_type.
error
$Expression_is_nested_too_deeply.
error
$Expression_is_nested_too_deeply.
ok
error
/nta.
1 1 1 2
$Missing_system_tag.
.
0
error
Missing nta or project element: the root element is model.
error
Unexpected end of XML document: line 2: Premature end of data in tag declaration line 1.
ok
error
/nta/declaration.
1 7 1 17
$Overflow.
error
/nta/declaration.
1 7 1 17
$syntax_error: $unexpected number too large.
.
0
