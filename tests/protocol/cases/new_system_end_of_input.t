The end of input inside a model block is a protocol violation; the loop then ends with status 0.
--- input
newXMLSystem2
<nta>
--- output
ok
.
error
Protocol violation when receiving system.
--- status
0
