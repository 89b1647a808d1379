#!/usr/bin/env bash
# tsan.sh [ROUNDS]: builds the test programs of the code that shares values
# between threads (the main thread and the preferences store's writer thread;
# the grid store's XML writer and reader and their worker threads) with
# ThreadSanitizer and runs their dictionary, preferences, background-save and
# XML text tests ROUNDS times (default 1), headless.
#
# ThreadSanitizer cannot be combined with AddressSanitizer, so this is a build
# of its own (build/tsan, MARQUELL_TSAN=ON) of those programs only. Every
# report fails the run (halt_on_error): it passes only without any.
# tests/tsan.supp holds the suppressions, which may only name frames inside
# Qt's own libraries (they are not instrumented, so ThreadSanitizer cannot
# see how they order threads).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
rounds=${1:-1}
[[ $rounds =~ ^[1-9][0-9]*$ ]] || { echo "usage: scripts/tsan.sh [ROUNDS]" >&2; exit 2; }

"$root/scripts/deps.sh"
mkdir -p "$root/build"
build=$root/build/tsan
BUILD_TARGETS="test_platform_core test_sessions test_grid_store" "$root/scripts/build.sh" "$build" -DCMAKE_BUILD_TYPE=Debug \
  -DMARQUELL_TSAN=ON -DMARQUELL_WERROR=ON -DMARQUELL_TESTS=ON -DMARQUELL_BENCH=OFF

# Each test program with the suites it runs.
runs=(
  "test_platform_core Dictionary*.*:PreferencesStore*.*"
  "test_sessions Preferences*.*"
  "test_grid_store XmlRowChunks*.*:GridXmlText.*"
)

export TSAN_OPTIONS=${TSAN_OPTIONS:-suppressions=$root/tests/tsan.supp:halt_on_error=1:second_deadlock_stack=1}
source "$root/scripts/test-env.sh"

for round in $(seq "$rounds"); do
  for run in "${runs[@]}"; do
    read -r program filter <<<"$run"
    echo "== round $round of $rounds: $program --gtest_filter=$filter"
    "$build/tests/$program" --gtest_filter="$filter" --gtest_brief=1
  done
done
echo "ThreadSanitizer: $rounds round(s) without a report"
