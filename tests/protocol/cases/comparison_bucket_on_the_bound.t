A comparison over the prefixes of a bound whose bucket width does not
divide into it in doubles: 75 buckets of 0.68 end on the bound of 51,
exactly, so a run that lasted to its bound holds its always side in that
bucket (its point at 50.32) as in every other. With a width of 0.5 the
last two buckets both end on the bound. The number of runs is drawn.
--- input
newXMLSystem3
<nta><declaration>clock t; int[0,1] n; int[0,1] m;</declaration><template><name>P</name><declaration>clock x;</declaration><location id="a"><name>A</name><label kind="invariant">x &lt;= 100</label></location><location id="b"><name>B</name></location><init ref="a"/><transition><source ref="a"/><target ref="b"/><label kind="assignment">n = 1</label></transition></template><template><name>Q</name><declaration>clock x;</declaration><location id="a"><name>A</name><label kind="invariant">x &lt;= 100</label></location><location id="b"><name>B</name></location><init ref="a"/><transition><source ref="a"/><target ref="b"/><label kind="assignment">m = 1</label></transition></template><system>system P, Q;</system></nta>
.
setOptions
statistical 0.01 0.01 0.05 0.05 0.05 0.9 1.1 0.68 0 4000
.
modelCheck
Pr[<=51]([] true) >= Pr[<=51](<> m == 1 && t < 10)
.
setOptions
statistical 0.01 0.01 0.05 0.05 0.05 0.9 1.1 0.5 0 4000
.
modelCheck
Pr[<=51]([] true) >= Pr[<=51](<> m == 1 && t < 10)
.
quit
--- output-pattern
ok\n\.\nok\n\.\n1\nn m \n\.\nt\(0\) t P\.x Q\.x \n\.\nP\nP\n\.\n\.\nQ\nQ\n\.\n\.\n\.\nok\n\.\nok\nT\nM \([1-9][0-9]* runs\) Odds ratio of Pr\(\.\.\.\.\) to Pr\(\.\.\.\.\) >= 1\.\.1 with confidence 0\.\.95\.\.\n\\\nP 'Probability comparison' 'time' 'probability'\\\nD 'comparison' b 0xA0A0A0 76 0 1 0\.\.68 1 1\.\.36 1 2\.\.04 1 2\.\.72 1 3\.\.4 1 4\.\.08 1 4\.\.76 1 5\.\.44 1 6\.\.12 1 6\.\.8 1 7\.\.48 1 8\.\.16 1 8\.\.84 1 9\.\.52 1 10\.\.2 1 10\.\.88 1 11\.\.56 1 12\.\.24 1 12\.\.92 1 13\.\.6 1 14\.\.28 1 14\.\.96 1 15\.\.64 1 16\.\.32 1 17 1 17\.\.68 1 18\.\.36 1 19\.\.04 1 19\.\.72 1 20\.\.4 1 21\.\.08 1 21\.\.76 1 22\.\.44 1 23\.\.12 1 23\.\.8 1 24\.\.48 1 25\.\.16 1 25\.\.84 1 26\.\.52 1 27\.\.2 1 27\.\.88 1 28\.\.56 1 29\.\.24 1 29\.\.92 1 30\.\.6 1 31\.\.28 1 31\.\.96 1 32\.\.64 1 33\.\.32 1 34 1 34\.\.68 1 35\.\.36 1 36\.\.04 1 36\.\.72 1 37\.\.4 1 38\.\.08 1 38\.\.76 1 39\.\.44 1 40\.\.12 1 40\.\.8 1 41\.\.48 1 42\.\.16 1 42\.\.84 1 43\.\.52 1 44\.\.2 1 44\.\.88 1 45\.\.56 1 46\.\.24 1 46\.\.92 1 47\.\.6 1 48\.\.28 1 48\.\.96 1 49\.\.64 1 50\.\.32 1 51 1 \\\nC value 0\.\.0 means less-than is true\.\.\\\nC value 0\.\.5 means probabilities are indistuinguishable\.\.\\\nC value 1\.\.0 means greater-than is true\.\.\\\n\.\n-1 0 \nok\n\.\nok\nT\nM \([1-9][0-9]* runs\) Odds ratio of Pr\(\.\.\.\.\) to Pr\(\.\.\.\.\) >= 1\.\.1 with confidence 0\.\.95\.\.\n\\\nP 'Probability comparison' 'time' 'probability'\\\nD 'comparison' b 0xA0A0A0 103 0 1 0\.\.5 1 1 1 1\.\.5 1 2 1 2\.\.5 1 3 1 3\.\.5 1 4 1 4\.\.5 1 5 1 5\.\.5 1 6 1 6\.\.5 1 7 1 7\.\.5 1 8 1 8\.\.5 1 9 1 9\.\.5 1 10 1 10\.\.5 1 11 1 11\.\.5 1 12 1 12\.\.5 1 13 1 13\.\.5 1 14 1 14\.\.5 1 15 1 15\.\.5 1 16 1 16\.\.5 1 17 1 17\.\.5 1 18 1 18\.\.5 1 19 1 19\.\.5 1 20 1 20\.\.5 1 21 1 21\.\.5 1 22 1 22\.\.5 1 23 1 23\.\.5 1 24 1 24\.\.5 1 25 1 25\.\.5 1 26 1 26\.\.5 1 27 1 27\.\.5 1 28 1 28\.\.5 1 29 1 29\.\.5 1 30 1 30\.\.5 1 31 1 31\.\.5 1 32 1 32\.\.5 1 33 1 33\.\.5 1 34 1 34\.\.5 1 35 1 35\.\.5 1 36 1 36\.\.5 1 37 1 37\.\.5 1 38 1 38\.\.5 1 39 1 39\.\.5 1 40 1 40\.\.5 1 41 1 41\.\.5 1 42 1 42\.\.5 1 43 1 43\.\.5 1 44 1 44\.\.5 1 45 1 45\.\.5 1 46 1 46\.\.5 1 47 1 47\.\.5 1 48 1 48\.\.5 1 49 1 49\.\.5 1 50 1 50\.\.5 1 51 1 \\\nC value 0\.\.0 means less-than is true\.\.\\\nC value 0\.\.5 means probabilities are indistuinguishable\.\.\\\nC value 1\.\.0 means greater-than is true\.\.\\\n\.\n-1 0 
