A document libxml2 cannot read ends with an error reply that names
libxml2's first error and its line; nothing is written to standard error,
which a client may never read, and the engine goes on.
--- input
newXMLSystem2
<nta>
<declaration>&e0;</declaration>
</nta>
.
newXMLSystem2
<nta>
<declaration>int ÿþ;</declaration></nta>
.
newXMLSystem2
<nta><template><name>P</name></location></template>
</nta>
.
newXMLSystem2
hello
.
version
--- output
ok
.
error
Unexpected end of XML document: line 2: Entity 'e0' not defined.
error
Unexpected end of XML document: line 2: Input is not proper UTF-8, indicate encoding ! Bytes: 0xFF 0xFE 0x3B 0x3C.
error
Unexpected end of XML document: line 1: Opening and ending tag mismatch: template line 1 and location.
error
Unexpected end of XML document: line 1: Start tag expected, '<' not found.
ok
(Development) KORVEN version 0..1..0, December 2026 -- server...
--- stderr-pattern
