#!/bin/sh
# Runs the program for WebKitWebDriver and keeps its exit code where the test can read it.
"$QUILLMERE_E2E_PROGRAM" "$@"
code=$?
[ -n "$QUILLMERE_E2E_EXIT_FILE" ] && echo "$code" > "$QUILLMERE_E2E_EXIT_FILE"
exit "$code"
