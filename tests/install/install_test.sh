#!/usr/bin/env bash
# Installs the build into a private prefix and checks the desktop
# application's layout: the two programs side by side, a valid desktop entry,
# the drawn icon at both sizes and the session file type, which the MIME
# database then knows by its ".mq3" name.
# install_test.sh <build folder>
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null

fail=0
check() { if ! "$@"; then echo "FAILED: $*"; fail=1; fi; }
check test -x "$prefix/bin/Marquell"
check test -x "$prefix/bin/Terminal"
check test -f "$prefix/share/applications/marquell.desktop"
check test -f "$prefix/share/mime/packages/marquell-sessions.xml"
for side in 48 256; do
  icon=$prefix/share/icons/hicolor/${side}x${side}/apps/marquell.png
  check test -f "$icon"
  # A PNG of that size: the signature, then the header's width and height.
  check test "$(head -c 8 "$icon" | od -An -tx1 | tr -d ' \n')" = "89504e470d0a1a0a"
  check test "$((16#$(od -An -tx1 -j16 -N4 "$icon" | tr -d ' \n')))" = "$side"
  check test "$((16#$(od -An -tx1 -j20 -N4 "$icon" | tr -d ' \n')))" = "$side"
done
if command -v desktop-file-validate >/dev/null; then
  check desktop-file-validate "$prefix/share/applications/marquell.desktop"
else
  echo "desktop-file-validate is missing (package desktop-file-utils)"; fail=1
fi
grep -q '^Exec=Marquell$' "$prefix/share/applications/marquell.desktop" || { echo "FAILED: Exec"; fail=1; }
grep -q '^Categories=Network;RemoteAccess;$' "$prefix/share/applications/marquell.desktop" || { echo "FAILED: Categories"; fail=1; }
check update-mime-database "$prefix/share/mime" 2>/dev/null
check grep -q '^application/x-marquell-sessions:\*\.mq3$' "$prefix/share/mime/globs"
exit $fail
