#!/usr/bin/env bash
# Run last in every test run (the cleanup of the fixture that every test
# requires): fails when a program of the build folder is still running once
# the tests are done — a test that started one (a Terminal, say) and did not
# end it — naming each with its command line, its parent and how long it has
# run, and ends them, so that none holds a lock, a pipe's end or a socket of
# the run. A program ending by itself is given a few seconds to go.
# programs_left_running_test.sh <build folder>
set -u
build=$(cd "$1" && pwd -P)
patience=${MARQUELL_LEFTOVER_PATIENCE:-15}

# The processes whose program lies in the build folder, this one left out.
leftovers() {
  local p pid exe
  for p in /proc/[0-9]*; do
    pid=${p#/proc/}
    [ "$pid" = "$$" ] && continue
    exe=$(readlink "$p/exe" 2>/dev/null) || continue
    case "$exe" in "$build"/*) printf '%s\n' "$pid" ;; esac
  done
}

# "<pid> <command line> (parent <pid> <program>, running for <n> s)".
describe() {
  local pid=$1 command parent parentExe ticks uptime started
  command=$(tr '\0' ' ' < "/proc/$pid/cmdline" 2>/dev/null) || return
  parent=$(awk '{print $4}' "/proc/$pid/stat" 2>/dev/null)
  parentExe=$(readlink "/proc/$parent/exe" 2>/dev/null || echo "gone")
  ticks=$(getconf CLK_TCK)
  started=$(awk '{print $22}' "/proc/$pid/stat" 2>/dev/null)
  uptime=$(cut -d' ' -f1 /proc/uptime)
  printf '  %s %s(parent %s %s, running for %s s)\n' "$pid" "$command" "$parent" "$parentExe" \
    "$(awk -v u="$uptime" -v s="$started" -v t="$ticks" 'BEGIN { printf "%.0f", u - s / t }')"
}

deadline=$((SECONDS + patience))
left=$(leftovers)
while [ -n "$left" ] && [ "$SECONDS" -lt "$deadline" ]; do
  sleep 0.5
  left=$(leftovers)
done
[ -z "$left" ] && exit 0

echo "Programs of the build folder $build are still running after the tests:"
for pid in $left; do describe "$pid"; done
echo "A test that starts a program ends it. These are ended now."
for pid in $left; do kill -TERM "$pid" 2>/dev/null; done
for _ in $(seq 20); do
  [ -z "$(leftovers)" ] && break
  sleep 0.25
done
for pid in $(leftovers); do kill -KILL "$pid" 2>/dev/null; done
exit 1
