The banner is dot-doubled like any body, so the reply ends with three dots.
--- input
version
quit
--- output
ok
.
ok
(Development) KORVEN version 0..1..0, December 2026 -- server...
--- status
0
