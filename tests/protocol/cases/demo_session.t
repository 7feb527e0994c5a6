The session that `make run` plays, read from examples/demo.session as it
stands, so that the demo cannot go stale: every command the README promises
gives its own reply, in order. A few commands without a model (the banner,
options, an unknown command, the option description, a query answered "No
system received" with its property read), a one-process model with each
simulator command (initial state, transitions, concrete initial state and
successor), then Fischer's protocol for three processes with a reachability
query and its trace, two safety queries, a leads-to query that fails with
its counterexample and a bound. The states are checked by their form only.
--- input-file
../../../examples/demo.session
--- output-pattern
ok\n\.\n(?:ok\n\(Development\) KORVEN version [^\n]*\n)(?:ok\n\.\n)(?:error\nhello: Unknown command\.\n)(?:ok\n<\?xml [^\n]*</server>\.\n)(?:error\nNo system received\.\n)(?:ok\n\.\n1\nn \n\.\nt\(0\) x \n\.\nP\nP\n\.\n\.\n)(?:ok\n0 \n\.\n[-0-9 .\n]*?)(?:ok\n0\n0 \n\.\n[-0-9 .\n]*?)(?:ok\n1 0 [-0-9 .a-z]*\n\.\n)(?:ok\n1 1 [-0-9 .a-z]* ok\n\n\.\n)(?:ok\n\.\n1\nid \n\.\nt\(0\) P\(1\)\.x P\(2\)\.x P\(3\)\.x \n\.\n(?:P\([1-3]\)\nP\npid\n[1-3]\.\n\.\n\.\n){3}\.\n)(?:ok\nT\n\.\n[1-9][0-9]* 0\n[-0-9 .\n]*?)(?:ok\nT\n\.\n-1 0 \n)(?:ok\nT\n\.\n-1 0 \n)(?:ok\nF\n\.\n[1-9][0-9]* 0\n[-0-9 .\n]*?)(?:ok\nT\nM sup\{true\}:\nP\[1\]\.\.x < inf\n\\\n\.\n[-0-9 .\n]*)
