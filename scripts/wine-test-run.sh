#!/bin/sh
# Runs one test program under Wine for ctest. Wine's helper processes (the
# virtual desktop, services) started on a test's behalf inherit its output
# streams and outlive it, so ctest would wait for them until its time-out: the
# program writes to a file instead, shown once the program itself has ended.
log=$(mktemp "${TMPDIR:-/tmp}/wine-test.XXXXXX") || exit 125
wine "$@" >"$log" 2>&1 </dev/null
status=$?
cat "$log"
rm -f "$log"
exit "$status"
