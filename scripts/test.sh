#!/usr/bin/env bash
# Installs what is missing, builds everything with the sanitizers (and the
# fuzz harnesses with clang) and runs every test, headless, inside a private
# D-Bus session with its own keyring.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
mkdir -p "$root/build"
"$root/scripts/build.sh" "$root/build/test" -DCMAKE_BUILD_TYPE=Debug \
  -DMARQUELL_SANITIZE=ON -DMARQUELL_WERROR=ON -DMARQUELL_TESTS=ON -DMARQUELL_BENCH=ON
# The fuzz harnesses build with clang too (their corpora replay in the tests below).
"$root/scripts/fuzz.sh" --build-only

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/tests/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
source "$root/scripts/test-env.sh"

exec dbus-run-session -- bash -c '
  printf "marquell-test" | gnome-keyring-daemon --unlock --components=secrets --daemonize >/dev/null 2>&1 || true
  cd "$0" && ctest --output-on-failure -j "$(nproc)" --timeout 600
' "$root/build/test"
