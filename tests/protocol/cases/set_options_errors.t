Each failing line ends "setOptions" with its error; the option lines after it, and the
dot line, are then answered as unknown commands.
--- input
setOptions
order 1
order
modest 1
.
setOptions
order 1
order 
modest 1
.
setOptions
order 1
order    
modest 1
.
setOptions
order 1

modest 1
.
setOptions
order 1
order	1
modest 1
.
setOptions
order 1
.
modest 1
.
setOptions
order 1
order x
modest 1
.
setOptions
order 1
hashsize -
modest 1
.
setOptions
order 1
zoneFormat +
modest 1
.
setOptions
order 1
trace 
modest 1
.
setOptions
order 1
representation ten
modest 1
.
setOptions
order 1
reuse t
modest 1
.
setOptions
order 1
reuse true
modest 1
.
setOptions
order 1
smcparametric 2
modest 1
.
setOptions
order 1
modest  yes
modest 1
.
setOptions
order 1
reduction 7
modest 1
.
setOptions
order 1
reduction -1
modest 1
.
setOptions
order 1
trace 4
modest 1
.
setOptions
order 1
trace -1
modest 1
.
setOptions
order 1
zoneFormat 2
modest 1
.
setOptions
order 1
zoneFormat -1
modest 1
.
setOptions
order 1
statistical x
modest 1
.
setOptions
order 1
statistical 0 0.01
modest 1
.
setOptions
order 1
statistical 0.01 1
modest 1
.
setOptions
order 1
statistical 0.01 0.01
modest 1
.
setOptions
order 1
statistical 0.01 0.01 0.05 -0.05
modest 1
.
setOptions
order 1
statistical 0.01 0.01 0.05 0.05 1.5
modest 1
.
setOptions
order 1
statistical 0.01 0.01 0.05 0.05 0.05 0
modest 1
.
setOptions
order 1
statistical 0.01 0.01 0.05 0.05 0.05 0.9 u1
modest 1
.
setOptions
order 1
statistical 0.01 0.01 0.05 0.05 0.05 0.9 1.1 -1
modest 1
.
setOptions
order 1
statistical 0.01 0.01 0.05 0.05 0.05 0.9 1.1 0 -0.5
modest 1
.
setOptions
order 1
statistical 0.01 0.01 0.05 0.05 0.05 0.9 1.1 0 2147483648
modest 1
.
setOptions
order 1
statistical 0.01 0.01 0.05 0.05 0.05 0.9 1.1 0 1e300
modest 1
.
setOptions
order 1
statistical 0.01 0.01 0.05 0.05 0.05 0.9 1.1 0 0 255.9
modest 1
.
setOptions
order 1
statistical 0.01 0.01 0.05 0.05 0.05 0.9 1.1 0 0 20000.5
modest 1
.
setOptions
order 1
statistical 0.01 0.01 0.05 0.05 0.05 0.9 1.1 0 0
modest 1
.
setOptions
order 1
statistical 0.01 0.01 0.05 0.05 0.05 0.9 1.1 0 0                                                   4000 0.01
modest 1
.
version
--- output
ok
.
error
$syntax_error.
error
modest 1: Unknown command.
error
..: Unknown command.
error
$syntax_error.
error
modest 1: Unknown command.
error
..: Unknown command.
error
$syntax_error.
error
modest 1: Unknown command.
error
..: Unknown command.
error
$syntax_error.
error
modest 1: Unknown command.
error
..: Unknown command.
error
$syntax_error.
error
modest 1: Unknown command.
error
..: Unknown command.
error
$syntax_error.
error
modest 1: Unknown command.
error
..: Unknown command.
error
Bad integer value.
error
modest 1: Unknown command.
error
..: Unknown command.
error
Bad integer value.
error
modest 1: Unknown command.
error
..: Unknown command.
error
Bad integer value.
error
modest 1: Unknown command.
error
..: Unknown command.
error
Bad integer value.
error
modest 1: Unknown command.
error
..: Unknown command.
error
Bad integer value.
error
modest 1: Unknown command.
error
..: Unknown command.
error
Protocol violation: T, F, 0 or 1 expected.
error
modest 1: Unknown command.
error
..: Unknown command.
error
Protocol violation: T, F, 0 or 1 expected.
error
modest 1: Unknown command.
error
..: Unknown command.
error
Protocol violation: T, F, 0 or 1 expected.
error
modest 1: Unknown command.
error
..: Unknown command.
error
Protocol violation: T, F, 0 or 1 expected.
error
modest 1: Unknown command.
error
..: Unknown command.
error
Invalid reduction.
error
modest 1: Unknown command.
error
..: Unknown command.
error
Invalid reduction.
error
modest 1: Unknown command.
error
..: Unknown command.
error
Invalid setting for trace option.
error
modest 1: Unknown command.
error
..: Unknown command.
error
Invalid setting for trace option.
error
modest 1: Unknown command.
error
..: Unknown command.
error
Invalid zone format.
error
modest 1: Unknown command.
error
..: Unknown command.
error
Invalid zone format.
error
modest 1: Unknown command.
error
..: Unknown command.
error
Bad value for statistical parameter deltaMinus.
error
modest 1: Unknown command.
error
..: Unknown command.
error
Bad value for statistical parameter deltaMinus.
error
modest 1: Unknown command.
error
..: Unknown command.
error
Bad value for statistical parameter deltaPlus.
error
modest 1: Unknown command.
error
..: Unknown command.
error
Bad value for statistical parameter alpha.
error
modest 1: Unknown command.
error
..: Unknown command.
error
Bad value for statistical parameter beta.
error
modest 1: Unknown command.
error
..: Unknown command.
error
Bad value for statistical parameter epsilon.
error
modest 1: Unknown command.
error
..: Unknown command.
error
Bad value for statistical parameter u0.
error
modest 1: Unknown command.
error
..: Unknown command.
error
Bad value for statistical parameter u1.
error
modest 1: Unknown command.
error
..: Unknown command.
error
Bad value for statistical parameter histogram bucket width.
error
modest 1: Unknown command.
error
..: Unknown command.
error
Bad value for statistical parameter histogram bucket count.
error
modest 1: Unknown command.
error
..: Unknown command.
error
Bad value for statistical parameter histogram bucket count.
error
modest 1: Unknown command.
error
..: Unknown command.
error
Bad value for statistical parameter histogram bucket count.
error
modest 1: Unknown command.
error
..: Unknown command.
error
Resolution should be between 256 and 20000.
error
modest 1: Unknown command.
error
..: Unknown command.
error
Resolution should be between 256 and 20000.
error
modest 1: Unknown command.
error
..: Unknown command.
error
Resolution should be between 256 and 20000.
error
modest 1: Unknown command.
error
..: Unknown command.
error
Resolution should be between 256 and 20000.
error
modest 1: Unknown command.
error
..: Unknown command.
ok
(Development) KORVEN version 0..1..0, December 2026 -- server...
--- status
0
