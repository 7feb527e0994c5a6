Comparisons of two probabilities on pairs of runs. "smcparametric" is read
when the model checker is built, so each setting comes before a model.
With one bucket the pairs decide on the plain outcomes: 30 disagreeing
pairs, or 291 agreeing ones (the probabilities are then indistinguishable).
Over the prefixes of a shared bound each prefix decides on its own and the
curve shows them; unlike bounds, or steps against time, give one bucket.
Refused parameters and bucket counts are error replies before any run
(equal ratios u0 and u1 already on the option line, which then changes
nothing);
a time-lock is the answer E with its report alone.
--- input
setOptions
smcparametric 0
.
newXMLSystem2
<nta>
<declaration>clock x; int[0,100] n;</declaration>
<template>
<name>A</name>
<location id="a"><name>L</name><label kind="invariant">x &lt;= 1</label></location>
<init ref="a"/>
<transition><source ref="a"/><target ref="a"/><label kind="guard">x &gt;= 1</label><label kind="assignment">n = n + 1, x = 0</label></transition>
</template>
<system>system A;</system>
</nta>
.
modelCheck
Pr[<=10](<> n >= 5) >= Pr[<=10](<> n >= 20)
.
modelCheck
Pr[<=10](<> n >= 20) >= Pr[<=10](<> n >= 5)
.
modelCheck
Pr[<=10](<> n >= 5) >= Pr[<=10](<> n >= 5)
.
setOptions
smcparametric 1
.
newXMLSystem2
<nta>
<declaration>clock x; int[0,100] n;</declaration>
<template>
<name>A</name>
<location id="a"><name>L</name><label kind="invariant">x &lt;= 1</label></location>
<init ref="a"/>
<transition><source ref="a"/><target ref="a"/><label kind="guard">x &gt;= 1</label><label kind="assignment">n = n + 1, x = 0</label></transition>
</template>
<system>system A;</system>
</nta>
.
modelCheck
Pr[<=10](<> n >= 5) >= Pr[<=10](<> n >= 20)
.
modelCheck
Pr[<=10]([] n <= 20) >= Pr[<=10]([] n <= 3)
.
modelCheck
Pr[<=10](<> n >= 5) >= Pr[<=20](<> n >= 20)
.
modelCheck
Pr[<=10](<> n >= 5) >= Pr[#<=10](<> n >= 20)
.
setOptions
statistical 0.01 0.01 0.05 0.05 0.05 1.1 1.1 0 0 4000 0.01
.
setOptions
statistical 0.5 0.6 0.05 0.05 0.05 0.9 1.1 0 0 4000 0.01
.
modelCheck
Pr[<=10](<> n >= 5) >= Pr[<=10](<> n >= 20)
.
setOptions
statistical 0.01 0.01 0.05 0.05 0.05 0.9 1.1 1e-9 0 4000 0.01
.
modelCheck
Pr[<=10](<> n >= 5) >= Pr[<=10](<> n >= 20)
.
modelCheck
Pr[<=10](<> n >= 5) >= Pr[#<=10](<> n >= 20)
.
setOptions
statistical 0.01 0.01 0.05 0.05 0.05 0.9 1.1 0 0 4000 0.01
.
newXMLSystem2
<nta>
<declaration>clock x; int[0,100] n;</declaration>
<template>
<name>A</name>
<location id="a"><name>L</name><label kind="invariant">x &lt;= 5</label></location>
<init ref="a"/>
</template>
<system>system A;</system>
</nta>
.
modelCheck
Pr[<=10](<> n >= 5) >= Pr[<=10](<> n >= 20)
.
--- output
ok
.
ok
.
ok
.
1
n 
.
t(0) x 
.
A
A
.
.
ok
T
M (60 runs) Odds ratio of Pr(....) to Pr(....) >= 1..1 with confidence 0..95..
\
.
-1 0 
ok
F
M (60 runs) Odds ratio of Pr(....) to Pr(....) <= 0..9 with confidence 0..95..
\
.
-1 0 
ok
T
M (582 runs) Pr(....) and Pr(....) are indistinguishable with confidence 0..95..
\
.
-1 0 
ok
.
ok
.
1
n 
.
t(0) x 
.
A
A
.
.
ok
T
M (582 runs) Odds ratio of Pr(....) to Pr(....) >= 1..1 with confidence 0..95..
\
P 'Probability comparison' 'time' 'probability'\
D 'comparison' b 0xA0A0A0 200 0 0..5 0..05 0..5 0..1 0..5 0..15 0..5 0..2 0..5 0..25 0..5 0..3 0..5 0..35 0..5 0..4 0..5 0..45 0..5 0..5 0..5 0..55 0..5 0..6 0..5 0..65 0..5 0..7 0..5 0..75 0..5 0..8 0..5 0..85 0..5 0..9 0..5 0..95 0..5 1 0..5 1..05 0..5 1..1 0..5 1..15 0..5 1..2 0..5 1..25 0..5 1..3 0..5 1..35 0..5 1..4 0..5 1..45 0..5 1..5 0..5 1..55 0..5 1..6 0..5 1..65 0..5 1..7 0..5 1..75 0..5 1..8 0..5 1..85 0..5 1..9 0..5 1..95 0..5 2 0..5 2..05 0..5 2..1 0..5 2..15 0..5 2..2 0..5 2..25 0..5 2..3 0..5 2..35 0..5 2..4 0..5 2..45 0..5 2..5 0..5 2..55 0..5 2..6 0..5 2..65 0..5 2..7 0..5 2..75 0..5 2..8 0..5 2..85 0..5 2..9 0..5 2..95 0..5 3 0..5 3..05 0..5 3..1 0..5 3..15 0..5 3..2 0..5 3..25 0..5 3..3 0..5 3..35 0..5 3..4 0..5 3..45 0..5 3..5 0..5 3..55 0..5 3..6 0..5 3..65 0..5 3..7 0..5 3..75 0..5 3..8 0..5 3..85 0..5 3..9 0..5 3..95 0..5 4 0..5 4..05 0..5 4..1 0..5 4..15 0..5 4..2 0..5 4..25 0..5 4..3 0..5 4..35 0..5 4..4 0..5 4..45 0..5 4..5 0..5 4..55 0..5 4..6 0..5 4..65 0..5 4..7 0..5 4..75 0..5 4..8 0..5 4..85 0..5 4..9 0..5 4..95 1 5 1 5..05 1 5..1 1 5..15 1 5..2 1 5..25 1 5..3 1 5..35 1 5..4 1 5..45 1 5..5 1 5..55 1 5..6 1 5..65 1 5..7 1 5..75 1 5..8 1 5..85 1 5..9 1 5..95 1 6 1 6..05 1 6..1 1 6..15 1 6..2 1 6..25 1 6..3 1 6..35 1 6..4 1 6..45 1 6..5 1 6..55 1 6..6 1 6..65 1 6..7 1 6..75 1 6..8 1 6..85 1 6..9 1 6..95 1 7 1 7..05 1 7..1 1 7..15 1 7..2 1 7..25 1 7..3 1 7..35 1 7..4 1 7..45 1 7..5 1 7..55 1 7..6 1 7..65 1 7..7 1 7..75 1 7..8 1 7..85 1 7..9 1 7..95 1 8 1 8..05 1 8..1 1 8..15 1 8..2 1 8..25 1 8..3 1 8..35 1 8..4 1 8..45 1 8..5 1 8..55 1 8..6 1 8..65 1 8..7 1 8..75 1 8..8 1 8..85 1 8..9 1 8..95 1 9 1 9..05 1 9..1 1 9..15 1 9..2 1 9..25 1 9..3 1 9..35 1 9..4 1 9..45 1 9..5 1 9..55 1 9..6 1 9..65 1 9..7 1 9..75 1 9..8 1 9..85 1 9..9 1 9..95 1 \
C value 0..0 means less-than is true..\
C value 0..5 means probabilities are indistuinguishable..\
C value 1..0 means greater-than is true..\
.
-1 0 
ok
T
M (60 runs) Odds ratio of Pr(....) to Pr(....) >= 1..1 with confidence 0..95..
\
P 'Probability comparison' 'time' 'probability'\
D 'comparison' b 0xA0A0A0 200 0 1 0..05 1 0..1 1 0..15 1 0..2 1 0..25 1 0..3 1 0..35 1 0..4 1 0..45 1 0..5 1 0..55 1 0..6 1 0..65 1 0..7 1 0..75 1 0..8 1 0..85 1 0..9 1 0..95 1 1 1 1..05 1 1..1 1 1..15 1 1..2 1 1..25 1 1..3 1 1..35 1 1..4 1 1..45 1 1..5 1 1..55 1 1..6 1 1..65 1 1..7 1 1..75 1 1..8 1 1..85 1 1..9 1 1..95 1 2 1 2..05 1 2..1 1 2..15 1 2..2 1 2..25 1 2..3 1 2..35 1 2..4 1 2..45 1 2..5 1 2..55 1 2..6 1 2..65 1 2..7 1 2..75 1 2..8 1 2..85 1 2..9 1 2..95 1 3 1 3..05 1 3..1 1 3..15 1 3..2 1 3..25 1 3..3 1 3..35 1 3..4 1 3..45 1 3..5 1 3..55 1 3..6 1 3..65 1 3..7 1 3..75 1 3..8 1 3..85 1 3..9 1 3..95 1 4 1 4..05 1 4..1 1 4..15 1 4..2 1 4..25 1 4..3 1 4..35 1 4..4 1 4..45 1 4..5 1 4..55 1 4..6 1 4..65 1 4..7 1 4..75 1 4..8 1 4..85 1 4..9 1 4..95 1 5 1 5..05 1 5..1 1 5..15 1 5..2 1 5..25 1 5..3 1 5..35 1 5..4 1 5..45 1 5..5 1 5..55 1 5..6 1 5..65 1 5..7 1 5..75 1 5..8 1 5..85 1 5..9 1 5..95 1 6 1 6..05 1 6..1 1 6..15 1 6..2 1 6..25 1 6..3 1 6..35 1 6..4 1 6..45 1 6..5 1 6..55 1 6..6 1 6..65 1 6..7 1 6..75 1 6..8 1 6..85 1 6..9 1 6..95 1 7 1 7..05 1 7..1 1 7..15 1 7..2 1 7..25 1 7..3 1 7..35 1 7..4 1 7..45 1 7..5 1 7..55 1 7..6 1 7..65 1 7..7 1 7..75 1 7..8 1 7..85 1 7..9 1 7..95 1 8 1 8..05 1 8..1 1 8..15 1 8..2 1 8..25 1 8..3 1 8..35 1 8..4 1 8..45 1 8..5 1 8..55 1 8..6 1 8..65 1 8..7 1 8..75 1 8..8 1 8..85 1 8..9 1 8..95 1 9 1 9..05 1 9..1 1 9..15 1 9..2 1 9..25 1 9..3 1 9..35 1 9..4 1 9..45 1 9..5 1 9..55 1 9..6 1 9..65 1 9..7 1 9..75 1 9..8 1 9..85 1 9..9 1 9..95 1 \
C value 0..0 means less-than is true..\
C value 0..5 means probabilities are indistuinguishable..\
C value 1..0 means greater-than is true..\
.
-1 0 
ok
T
M (582 runs) Pr(....) and Pr(....) are indistinguishable with confidence 0..95..
\
.
-1 0 
ok
T
M (60 runs) Odds ratio of Pr(....) to Pr(....) >= 1..1 with confidence 0..95..
\
.
-1 0 
error
Bad value for statistical parameter u1: not above u0.
ok
.
error
Invalid theta-delta = -0..1.
ok
.
error
Too many comparison buckets: 10000000001.
ok
T
M (60 runs) Odds ratio of Pr(....) to Pr(....) >= 1..1 with confidence 0..95..
\
.
-1 0 
ok
.
ok
.
1
n 
.
t(0) x 
.
A
A
.
.
ok
E
M Location A..L
[ x=5 #time=5 ]
n=0 
is time-locked..
\
.
-1 0 
