#!/usr/bin/env bash
# fuzz.sh [SECONDS] [NAME...]: builds the fuzz programs with clang (libFuzzer,
# AddressSanitizer and UndefinedBehaviorSanitizer, every library instrumented)
# in build/fuzz and runs each harness fuzz/NAME.cpp (all of them, or those
# named) for SECONDS (default 60).
# fuzz.sh --build-only [NAME...]: only builds them (the test run does this, so
# the harnesses keep building with clang).
#
# Each run starts from the committed corpus fuzz/corpus/NAME, which it only
# reads; the new inputs it finds interesting go to build/fuzz/found/NAME
# (copy the good ones into the corpus by hand), and an input that crashes,
# leaks or hangs goes to build/fuzz/artifacts/NAME/. Extra libFuzzer flags go
# in FUZZ_FLAGS. Ends non-zero when any harness found something.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

seconds=60
build_only=false
if (($#)) && [ "$1" = --build-only ]; then build_only=true; shift; fi
if (($#)) && [[ $1 =~ ^[0-9]+$ ]]; then seconds=$1; shift; fi
names=("$@")
if ((${#names[@]} == 0)); then
  for source in "$root"/fuzz/*.cpp; do
    name=$(basename "$source" .cpp)
    [ "$name" = replay_main ] || names+=("$name")
  done
fi
for name in "${names[@]}"; do
  [ -f "$root/fuzz/$name.cpp" ] || { echo "No harness fuzz/$name.cpp" >&2; exit 2; }
done

"$root/scripts/deps.sh"

build=$root/build/fuzz
mkdir -p "$root/build"
targets=()
for name in "${names[@]}"; do targets+=("fuzz_$name"); done
BUILD_TARGETS="${targets[*]}" "$root/scripts/build.sh" "$build" -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMARQUELL_FUZZ=ON -DMARQUELL_TESTS=OFF -DMARQUELL_BENCH=OFF
$build_only && exit 0

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/tests/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
failed=()
for name in "${names[@]}"; do
  found=$build/found/$name
  artifacts=$build/artifacts/$name
  mkdir -p "$found" "$artifacts" "$root/fuzz/corpus/$name"
  echo "== $name: $seconds s"
  # The first folder receives the new inputs; the committed corpus is only read.
  # shellcheck disable=SC2086
  if ! "$build/fuzz/fuzz_$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 \
       -print_final_stats=1 -artifact_prefix="$artifacts/" ${FUZZ_FLAGS:-} \
       "$found" "$root/fuzz/corpus/$name" 2>"$build/$name.log"; then
    failed+=("$name")
  fi
  grep -E "^(stat::number_of_executed_units|stat::new_units_added)|^(==[0-9]+==)?ERROR|runtime error|^SUMMARY" \
    "$build/$name.log" || true
done

if ((${#failed[@]})); then
  echo "Findings in: ${failed[*]} (inputs in build/fuzz/artifacts/, logs in build/fuzz/NAME.log)" >&2
  exit 1
fi
echo "No findings."
