A model with more cells than can be numbered (an array of 2^32 integers, or
a record of two arrays of 1.6 * 10^9 each) is refused as exhausted memory
before any cell is made, and the engine answers the next command at once.
A process with such a local array is refused the same way.
--- input
newXMLSystem2
<nta>
<declaration>int a[65536][65536];</declaration>
<template><name>P</name><location id="a"><name>A</name></location><init ref="a"/></template>
<system>system P;</system>
</nta>
.
version
newXMLSystem2
<nta>
<declaration>struct { int a[40000][40000]; int b[40000][40000]; } r;</declaration>
<template><name>P</name><location id="a"><name>A</name></location><init ref="a"/></template>
<system>system P;</system>
</nta>
.
newXMLSystem2
<nta>
<template><name>P</name><declaration>bool b[65536][65536];</declaration><location id="a"><name>A</name></location><init ref="a"/></template>
<system>system P;</system>
</nta>
.
version
--- output
ok
.
error
$memory_exhausted
.
ok
(Development) KORVEN version 0..1..0, December 2026 -- server...
error
$memory_exhausted
.
error
$memory_exhausted
.
ok
(Development) KORVEN version 0..1..0, December 2026 -- server...
