Lines that "setOptions" accepts, or ignores without a reply of their own
(options it does not know); each command ends at its dot line with "ok"
and ".".
--- input
setOptions
.
setOptions
order 1
order   2
reduction 0
reduction 3
reduction 3
representation 3
representation 0
representation 1
reuse T
reuse False
reuse TRUE
reuse 0
trace 0
trace 1
trace 2
trace 3
trace 3
extrapolation 4
zoneFormat 1
zoneFormat 0
zoneFormat 0
hashsize 27
hashsize 27
hashsize 5
hashsize 32
smcparametric 0
smcparametric T
modest 1
modest F
order +1
order 	 2
order 1
reuse T
statistical 0.01 0.01 0.05 0.05 0.05 0.9 1.1 0 0 4000 0.01
statistical 0.5 0.5 0.5 0.5 0.5 100 200 2.5 10 300 0.05
statistical 0.01 0.01 0.05 0.05 0.05 0.9 1.1 0 0 4000
statistical 1e-5	0.2	0.01 0.01 0.01 1e-3 1e3 1e9 2000 20000 1e-10
unknownOption 5
Order 1
x y
orde 1
 order 1
.
version
--- output
ok
.
ok
.
ok
.
ok
(Development) KORVEN version 0..1..0, December 2026 -- server...
--- status
0
