A model that can be numbered but not held (2^31 - 1 integers take at least
32 GiB; the machines that run this test have less) is refused as exhausted
memory before any cell is made, instead of taking the machine's memory page
by page until the engine is killed; the next command is answered at once.
--- input
newXMLSystem2
<nta>
<declaration>int a[2147483647];</declaration>
<template><name>P</name><location id="a"><name>A</name></location><init ref="a"/></template>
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
