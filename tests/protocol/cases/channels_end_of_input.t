The train-gate model of channels_quit, ended by the end of input after a
query whose evaluation fails (an index out of range once train 2 crosses,
a fault of the query answered with an error reply): status 0.
--- input
newXMLSystem3
<nta>
<declaration>const int N = 3;
typedef int[0,N-1] id_t;
chan appr[N], stop[N], leave[N];
urgent chan go[N];
id_t list[N + 1];
int[0,N] len;
void enqueue(id_t e) { list[len++] = e; }
void dequeue() { int i = 0; len -= 1; while (i &lt; len) { list[i] = list[i + 1]; i++; } list[i] = 0; }
id_t front() { return list[0]; }
id_t tail() { return list[len - 1]; }</declaration>
<template>
<name>Train</name>
<parameter>const id_t id</parameter>
<declaration>clock x;</declaration>
<location id="safe"><name>Safe</name></location>
<location id="appr"><name>Appr</name><label kind="invariant">x &lt;= 20</label></location>
<location id="stop"><name>Stop</name></location>
<location id="start"><name>Start</name><label kind="invariant">x &lt;= 15</label></location>
<location id="cross"><name>Cross</name><label kind="invariant">x &lt;= 5</label></location>
<init ref="safe"/>
<transition><source ref="safe"/><target ref="appr"/><label kind="synchronisation">appr[id]!</label><label kind="assignment">x = 0</label></transition>
<transition><source ref="appr"/><target ref="cross"/><label kind="guard">x &gt;= 10</label><label kind="assignment">x = 0</label></transition>
<transition><source ref="appr"/><target ref="stop"/><label kind="guard">x &lt;= 10</label><label kind="synchronisation">stop[id]?</label></transition>
<transition><source ref="stop"/><target ref="start"/><label kind="synchronisation">go[id]?</label><label kind="assignment">x = 0</label></transition>
<transition><source ref="start"/><target ref="cross"/><label kind="guard">x &gt;= 7</label><label kind="assignment">x = 0</label></transition>
<transition><source ref="cross"/><target ref="safe"/><label kind="guard">x &gt;= 3</label><label kind="synchronisation">leave[id]!</label></transition>
</template>
<template>
<name>Gate</name>
<location id="free"><name>Free</name></location>
<location id="occ"><name>Occ</name></location>
<location id="sending"><name>Sending</name><committed/></location>
<init ref="free"/>
<transition><source ref="free"/><target ref="occ"/><label kind="select">e : id_t</label><label kind="guard">len == 0</label><label kind="synchronisation">appr[e]?</label><label kind="assignment">enqueue(e)</label></transition>
<transition><source ref="free"/><target ref="occ"/><label kind="guard">len &gt; 0</label><label kind="synchronisation">go[front()]!</label></transition>
<transition><source ref="occ"/><target ref="sending"/><label kind="select">e : id_t</label><label kind="synchronisation">appr[e]?</label><label kind="assignment">enqueue(e)</label></transition>
<transition><source ref="sending"/><target ref="occ"/><label kind="synchronisation">stop[tail()]!</label></transition>
<transition><source ref="occ"/><target ref="free"/><label kind="select">e : id_t</label><label kind="guard">e == front()</label><label kind="synchronisation">leave[e]?</label><label kind="assignment">dequeue()</label></transition>
</template>
<system>system Train, Gate;</system>
</nta>
.
modelCheck
E<> Train(0).Cross && Train(1).Stop
.
modelCheck
E<> Train(2).Cross && list[len + 3] == 0
.
--- output
ok
.
ok
.
1
list[0] list[1] list[2] list[3] len 
.
t(0) Train(0).x Train(1).x Train(2).x 
.
Train(0)
Train
id
0.
.
.
Train(1)
Train
id
1.
.
.
Train(2)
Train
id
2.
.
.
Gate
Gate
.
.
.
ok
T
.
-1 0 
error
Index out of range at line 1 column 23 to line 1 column 36.
--- status
0
