#!/usr/bin/env bash
# Installs the build into a private prefix and checks the desktop
# application's layout: Marquell and the Terminal under its installed name, a
# valid desktop entry for each and AppStream metadata, the drawn icon at every size and
# as an SVG, the manual pages, and the session file type, which the MIME
# database refreshed by the install knows by its ".mq3" name.
# install_test.sh <build folder>
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null

fail=0
check() { if ! "$@"; then echo "FAILED: $*"; fail=1; fi; }
check test -x "$prefix/bin/Marquell"
check test -x "$prefix/bin/marquell-terminal"
check test ! -e "$prefix/bin/Terminal"
check test "$(readlink -f "$prefix/bin/marquell-terminal")" = "$(readlink -f "$prefix/libexec/marquell/Terminal")"
entry=$prefix/share/applications/org.marquell.Marquell.desktop
check test -f "$entry"
check test -f "$prefix/share/metainfo/org.marquell.Marquell.metainfo.xml"
check test -f "$prefix/share/mime/packages/marquell-sessions.xml"
check test -f "$prefix/share/man/man1/Marquell.1.gz"
check test -f "$prefix/share/man/man1/marquell-terminal.1.gz"
for side in 16 22 24 32 48 64 128 256 512; do
  icon=$prefix/share/icons/hicolor/${side}x${side}/apps/marquell.png
  check test -f "$icon"
  # A PNG of that size: the signature, then the header's width and height.
  check test "$(head -c 8 "$icon" | od -An -tx1 | tr -d ' \n')" = "89504e470d0a1a0a"
  check test "$((16#$(od -An -tx1 -j16 -N4 "$icon" | tr -d ' \n')))" = "$side"
  check test "$((16#$(od -An -tx1 -j20 -N4 "$icon" | tr -d ' \n')))" = "$side"
done
check grep -q '<path fill=' "$prefix/share/icons/hicolor/scalable/apps/marquell.svg"
terminal_entry=$prefix/share/applications/org.marquell.Marquell.Terminal.desktop
check test -f "$terminal_entry"
if command -v desktop-file-validate >/dev/null; then
  check desktop-file-validate "$entry"
  check desktop-file-validate "$terminal_entry"
else
  echo "desktop-file-validate is missing (package desktop-file-utils)"; fail=1
fi
grep -q '^Exec=Marquell$' "$entry" || { echo "FAILED: Exec"; fail=1; }
grep -q '^Categories=Network;RemoteAccess;$' "$entry" || { echo "FAILED: Categories"; fail=1; }
# The launcher shows the start until the sessions window shows.
check grep -qx 'StartupNotify=true' "$entry"
# The Terminal's own entry: the program in the PATH, its category, the icon,
# the window class its windows have (the program's name).
check grep -qx 'Exec=marquell-terminal' "$terminal_entry"
check grep -qx 'Categories=System;TerminalEmulator;' "$terminal_entry"
check grep -qx 'Icon=marquell' "$terminal_entry"
check grep -qx 'StartupWMClass=Terminal' "$terminal_entry"
# The install refreshed the prefix's MIME database and desktop entries' cache.
check grep -q '^application/x-marquell-sessions:\*\.mq3$' "$prefix/share/mime/globs"
if command -v update-desktop-database >/dev/null; then
  check test -f "$prefix/share/applications/mimeinfo.cache"
fi
exit $fail
