"concreteModelCheck" answers with an empty reply.
--- input
concreteModelCheck
concreteModelCheck
quit
--- output
ok
.
ok
.
ok
.
--- status
0
