#!/usr/bin/env bash
# Installs what is missing, builds everything and starts the application.
#
# A second start with nothing to rebuild takes a few seconds: the package
# installer (scripts/deps.sh) runs only when it changed since it last
# succeeded here (build/.deps-stamp) or a package it names is missing (one
# dpkg-query for all of them), and CMake configures only when needed
# (scripts/build.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$root/build"

stamp=$root/build/.deps-stamp
packages_present() {
  local packages=()
  eval "$(sed -n '/^packages=(/,/^)/p' "$root/scripts/deps.sh")"
  ((${#packages[@]})) || return 1
  local status
  status=$(dpkg-query -W -f='${db:Status-Abbrev}\n' "${packages[@]}" 2>/dev/null) || return 1
  ! grep -qv '^ii ' <<<"$status"
}
if ! { [ "$stamp" -nt "$root/scripts/deps.sh" ] && packages_present; }; then
  "$root/scripts/deps.sh"
  touch "$stamp"
fi

"$root/scripts/build.sh" "$root/build/app" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMARQUELL_TESTS=OFF -DMARQUELL_BENCH=OFF
# Without a display Marquell says how to run it and ends.
exec "$root/build/app/Marquell" "$@"
