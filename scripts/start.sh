#!/usr/bin/env bash
# Installs what the application needs and is missing (not what only the
# tests need: scripts/test.sh installs that), builds the application and
# starts it.
#
# A second start with nothing to rebuild takes a few seconds: the package
# installer (scripts/deps.sh --app) runs only when it changed since it last
# succeeded here (build/.deps-app-stamp) or a package it names for the
# application is missing (`deps.sh --app --missing`: one dpkg-query for all of
# them), and CMake configures only when needed (scripts/build.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$root/build"

stamp=$root/build/.deps-app-stamp
packages_present() {
  local missing
  missing=$("$root/scripts/deps.sh" --app --missing) && [ -z "$missing" ]
}
if ! { [ "$stamp" -nt "$root/scripts/deps.sh" ] && packages_present; }; then
  "$root/scripts/deps.sh" --app
  touch "$stamp"
fi

# Debian's hardening flags on top of the project's own, as the package has them.
flags_text=$("$root/scripts/distribution-flags.sh")  # (its failure ends the script)
mapfile -t flags <<<"$flags_text"
"$root/scripts/build.sh" "$root/build/app" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMARQUELL_TESTS=OFF -DMARQUELL_BENCH=OFF \
  "${flags[@]}"
# Without a display Marquell says how to run it and ends.
exec "$root/build/app/Marquell" "$@"
