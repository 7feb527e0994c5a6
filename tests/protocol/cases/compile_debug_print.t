KORVEN_DEBUG_VM prints the compilation to standard error, beside the
protocol, and wins over KORVEN_COMPILE_ONLY: the model is received and
described as usual and the engine goes on.
--- env
KORVEN_DEBUG_VM=1
KORVEN_COMPILE_ONLY=1
--- input
newXMLSystem2
<nta>
<declaration>clock x; int[0,3] n;</declaration>
<template>
<name>P</name>
<location id="a"><name>A</name><label kind="invariant">x &lt;= 5</label></location>
<location id="b"><name>B</name></location>
<init ref="a"/>
<transition><source ref="a"/><target ref="b"/></transition>
</template>
<system>system P;</system>
</nta>
.
version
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
(Development) KORVEN version 0..1..0, December 2026 -- server...
--- status
0
