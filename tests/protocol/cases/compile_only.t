With KORVEN_COMPILE_ONLY the first compiled model is listed on standard
output (variables, code, processes, locations, edges and program
expressions) and the engine ends with status 0 without a reply; the
commands after it are never read.
--- env
KORVEN_COMPILE_ONLY=1
--- input
newXMLSystem2
<nta>
<declaration>clock x; int[0,3] i = 2;</declaration>
<template>
<name>P</name>
<location id="a"><name>A</name><label kind="invariant">x &lt;= 5</label></location>
<location id="b"><name>B</name></location>
<init ref="a"/>
<transition><source ref="a"/><target ref="b"/><label kind="guard">i &gt; 1</label><label kind="assignment">i = 0</label></transition>
</template>
<system>system P;</system>
</nta>
.
version
--- output
ok
.
layout
#index:const:value
#index:clock:nr:name
#index:var:min:max:init:nr:name
#index:meta:min:max:init:nr:name
#index:cost
#index:location:flags:name
#index:static:min:max:name
0:clock:0:t(0)
1:clock:1:x
2:var:0:3:2:0:i
3:const:0
4:location::A
5:location::B

instructions
#address: opcode
0: 0 1 			push 1
2: 38 			halt
3: 0 0 			push 0
5: 38 			halt
6: 0 5 			push 5
8: 38 			halt
9: 0 1 			push 1
11: 38 			halt
12: 0 0 		push 0
14: 38 			halt
15: 0 1 		push 1
17: 38 			halt
18: 0 0 		push 0
20: 38 			halt
21: 0 5 		push 5
23: 38 			halt
24: 0 1 		push 1
26: 38 			halt
27: 0 1 		push 1
29: 38 			halt
30: 0 0 		push 0
32: 38 			halt
33: 0 1 		push 1
35: 38 			halt
36: 0 1 		push 1
38: 38 			halt
39: 3 2 		lid 2
41: 0 1 		push 1
43: 15 			le
44: 27 			not
45: 38 			halt
46: 0 1 		push 1
48: 38 			halt
49: 21 2 0 		storeI 2 0
52: 38 			halt
53: 0 0 		push 0
55: 38 			halt

processes
#index:initial:name
0:4:P

locations
#index:process:invariant
4:0:15
5:0:33

edges
#process:source:target:guard:sync:update
0:4:5:39:53:49

expressions
#address:reads:writes:text
0:1::x
6:::5
9:::1
15:1::x
21:::5
24:::1
27:::1
33:::1
36:::1
39:2::i > 1
46:::1
49::2:i = 0
53:::0
--- status
0
