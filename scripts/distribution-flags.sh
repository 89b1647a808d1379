#!/usr/bin/env bash
# distribution-flags.sh: prints, one a line, the CMake options that build the
# programs with Debian's compiler and linker flags (dpkg-buildflags, with all
# of its hardening on: on Debian 12 the stack protector, source
# fortification, format checks, read-only relocations bound at once, and PIE,
# the compiler's default) on top of the project's own. The application build
# of scripts/start.sh and the package build of scripts/package.sh take them:
#   flags_text=$(scripts/distribution-flags.sh); mapfile -t flags <<<"$flags_text"
# The project is C++ alone: CPPFLAGS and CXXFLAGS go to the compiler,
# LDFLAGS to the linker. Source paths are mapped to the checkout's root, as a
# package build maps them.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
command -v dpkg-buildflags >/dev/null ||
  { echo "distribution-flags.sh: dpkg-buildflags is missing (package dpkg-dev; scripts/deps.sh installs it)" >&2; exit 1; }
flag() { (cd "$root" && DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$1"); }
printf '%s\n' "-DCMAKE_CXX_FLAGS=$(flag CPPFLAGS) $(flag CXXFLAGS)" \
  "-DCMAKE_EXE_LINKER_FLAGS=$(flag LDFLAGS)" "-DCMAKE_SHARED_LINKER_FLAGS=$(flag LDFLAGS)"
