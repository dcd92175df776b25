#!/bin/sh
# Runs the program for WebKitWebDriver and keeps its process id and exit code where the test can
# read them.
"$QUILLMERE_E2E_PROGRAM" "$@" &
program=$!
[ -n "$QUILLMERE_E2E_EXIT_FILE" ] && echo "$program" > "$QUILLMERE_E2E_EXIT_FILE.pid"
wait "$program"
code=$?
[ -n "$QUILLMERE_E2E_EXIT_FILE" ] && echo "$code" > "$QUILLMERE_E2E_EXIT_FILE"
exit "$code"
