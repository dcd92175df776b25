#!/bin/sh
# Runs the program for WebKitWebDriver and keeps its process id and exit code where the test can
# read them, and its standard error too when the test asks for it.
if [ -n "$QUILLMERE_E2E_STDERR_FILE" ]; then
  "$QUILLMERE_E2E_PROGRAM" "$@" 2>>"$QUILLMERE_E2E_STDERR_FILE" &
else
  "$QUILLMERE_E2E_PROGRAM" "$@" &
fi
program=$!
[ -n "$QUILLMERE_E2E_EXIT_FILE" ] && echo "$program" > "$QUILLMERE_E2E_EXIT_FILE.pid"
wait "$program"
code=$?
[ -n "$QUILLMERE_E2E_EXIT_FILE" ] && echo "$code" > "$QUILLMERE_E2E_EXIT_FILE"
exit "$code"
