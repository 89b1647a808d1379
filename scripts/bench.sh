#!/usr/bin/env bash
# Installs what is missing, builds an optimised build and runs every benchmark
# (or those named: scripts/bench.sh geometry grid_store). Extra Google
# Benchmark flags go in BENCH_FLAGS.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
mkdir -p "$root/build"
"$root/scripts/build.sh" "$root/build/bench" -DCMAKE_BUILD_TYPE=Release -DMARQUELL_TESTS=OFF -DMARQUELL_BENCH=ON
export QT_QPA_PLATFORM=offscreen
cd "$root/build/bench/bench"
if (($#)); then names=("$@"); else names=(); for b in bench_*; do names+=("${b#bench_}"); done; fi
for name in "${names[@]}"; do
  echo "== $name"
  "./bench_$name" ${BENCH_FLAGS:-}
done
