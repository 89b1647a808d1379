#!/usr/bin/env bash
# package.sh [build folder]: builds Marquell and makes its Debian package,
# marquell_<version>_<architecture>.deb, in <build folder>/packages (default
# build/package); prints the package's path. Install it with
# `apt install ./marquell_*.deb`, remove it with `apt remove marquell`.
#
# The programs are built as Debian builds them: optimised as dpkg-buildflags
# says (-O2; CMake's RelWithDebInfo agrees, and keeps assertions off) with
# Debian's hardening flags (scripts/distribution-flags.sh), the same build as
# scripts/start.sh's, so the compiler cache serves one to the other; they are
# installed stripped, their .comment and .note sections too.
# The build is reproducible: SOURCE_DATE_EPOCH (the last commit's time unless
# it is set) stands for every time the tools would write, so two builds of
# one commit are the same package bit for bit.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git -C "$root" log -1 --format=%ct)
fi
export SOURCE_DATE_EPOCH
"$root/scripts/deps.sh" --app
dir=${1:-$root/build/package}
mkdir -p "$root/build"
flags_text=$("$root/scripts/distribution-flags.sh")  # (its failure ends the script)
mapfile -t flags <<<"$flags_text"
"$root/scripts/build.sh" "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMARQUELL_TESTS=OFF -DMARQUELL_BENCH=OFF "${flags[@]}"
rm -rf "$dir/packages"
(cd "$dir" && cpack -G DEB --config CPackConfig.cmake -B "$dir/packages" > "$dir/package.log" 2>&1) ||
  { cat "$dir/package.log"; exit 1; }
ls "$dir"/packages/marquell_*.deb
