#!/usr/bin/env bash
# package.sh [build folder]: builds Marquell (Release) and makes its Debian
# package, marquell_<version>_<architecture>.deb, in <build folder>/packages
# (default build/package); prints the package's path. Install it with
# `apt install ./marquell_*.deb`, remove it with `apt remove marquell`.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh" --app dpkg-dev
dir=${1:-$root/build/package}
mkdir -p "$root/build"
"$root/scripts/build.sh" "$dir" -DCMAKE_BUILD_TYPE=Release -DMARQUELL_TESTS=OFF -DMARQUELL_BENCH=OFF
rm -rf "$dir/packages"
(cd "$dir" && cpack -G DEB --config CPackConfig.cmake -B "$dir/packages" > "$dir/package.log" 2>&1) ||
  { cat "$dir/package.log"; exit 1; }
ls "$dir"/packages/marquell_*.deb
