#!/usr/bin/env bash
# build.sh <build folder> [cmake options...]: configures when needed and builds
# everything (or the targets named in BUILD_TARGETS, separated by spaces).
#
# CMake runs only when the folder has no build.ninja yet or the options differ
# from those of its last successful configure (kept in <folder>/.marquell-options);
# otherwise Ninja itself re-runs CMake when a CMakeLists.txt changed. The
# number of parallel jobs is MARQUELL_JOBS, or the number of processors.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=$1; shift
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/marquell-ccache}
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-5G}
# Paths are hashed relative to the checkout's parent folder, so clones and worktrees beside each other share hits.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$(dirname "$root")}
export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}

options_file=$dir/.marquell-options
options=$(printf '%s\n' -S "$root" -G Ninja "$@")
if [ ! -f "$dir/build.ninja" ] || [ ! -f "$options_file" ] || [ "$(cat "$options_file")" != "$options" ]; then
  mkdir -p "$dir"
  rm -f "$options_file"
  cmake -S "$root" -B "$dir" -G Ninja "$@" > "$dir.configure.log" 2>&1 || { cat "$dir.configure.log"; exit 1; }
  printf '%s\n' "$options" > "$options_file"
fi

jobs=${MARQUELL_JOBS:-$(nproc)}
targets=()
for target in ${BUILD_TARGETS:-}; do targets+=(--target "$target"); done
cmake --build "$dir" -j "$jobs" "${targets[@]}"
