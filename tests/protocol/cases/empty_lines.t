Empty lines produce no output at all.
--- input



version


--- output
ok
.
ok
(Development) KORVEN version 0..1..0, December 2026 -- server...
--- status
0
