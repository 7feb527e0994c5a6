A model is read whole and refused while models cannot be received;
a dot line right after the command is block text, not its end.
--- input
newXMLSystem3
<nta>
<system>system P;</system>
</nta>
.
newXMLSystem2
.
<nta/>
.
version
--- output
ok
.
error
Model reception is not available.
error
Model reception is not available.
ok
(Development) KORVEN version 0..1..0, December 2026 -- server...
--- status
0
