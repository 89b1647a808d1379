#!/usr/bin/env bash
# The end-of-run check on a build folder of its own: a program of that folder
# still running fails it, named, and is ended; nothing running passes it.
# programs_left_running_check_test.sh <the check>
set -u
check=$1
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
cp /bin/sleep "$folder/left-behind"

"$folder/left-behind" 300 &
pid=$!
out=$(MARQUELL_LEFTOVER_PATIENCE=1 "$check" "$folder")
status=$?
fail=0
if [ "$status" -eq 0 ]; then echo "FAILED: a program left running passed the check"; fail=1; fi
case "$out" in *"$pid $folder/left-behind 300"*) ;; *) echo "FAILED: the program left running is not named:"; echo "$out"; fail=1 ;; esac
if kill -0 "$pid" 2>/dev/null; then echo "FAILED: the program left running was not ended"; kill -KILL "$pid"; fail=1; fi
wait "$pid" 2>/dev/null

# One that ends by itself within the patience passes.
"$folder/left-behind" 1 &
MARQUELL_LEFTOVER_PATIENCE=10 "$check" "$folder" || { echo "FAILED: a program that ended by itself failed the check"; fail=1; }
wait

MARQUELL_LEFTOVER_PATIENCE=1 "$check" "$folder" || { echo "FAILED: nothing running failed the check"; fail=1; }
exit "$fail"
