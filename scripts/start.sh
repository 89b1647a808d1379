#!/usr/bin/env bash
# Installs what is missing, builds everything and starts the application.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
mkdir -p "$root/build"
"$root/scripts/build.sh" "$root/build/app" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMARQUELL_TESTS=OFF -DMARQUELL_BENCH=OFF
exec "$root/build/app/Marquell" "$@"
