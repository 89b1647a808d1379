#!/usr/bin/env bash
# How the desktop test ends where its desktop cannot run: where programs of
# the desktop are not installed it skips, naming each with its package; where
# an installed program of the desktop does not start it fails, naming what did
# not start (and is not taken for a skip).
# desktop_start_test.sh <test_app_desktop>
set -uo pipefail
program=$1
skip_line="the desktop test is not run"  # what CTest reads as a skip
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

needed=(Xvfb openbox xfce4-panel xdotool dbus-daemon dbus-send dbus-monitor gnome-keyring-daemon secret-tool)
for p in "${needed[@]}"; do
  if ! command -v "$p" >/dev/null; then
    echo "$p is not installed (scripts/deps.sh installs it): the desktop's start is not tried"
    exit 77
  fi
done

fail=0
expect() {  # expect <what> <condition...>
  local what=$1; shift
  if ! "$@"; then echo "FAILED: $what"; fail=1; fi
}
says() { grep -qF -- "$1" <<<"$output"; }
one_test=--gtest_filter=DesktopTest.TheTrayMenuShowsGroupNamesAsWritten

# xdotool and xfce4-panel missing: only the other programs are on the PATH.
mkdir "$work/some"
for p in "${needed[@]}"; do
  case $p in xdotool | xfce4-panel) ;; *) ln -s "$(command -v "$p")" "$work/some/$p" ;; esac
done
output=$(PATH=$work/some "$program" "$one_test" 2>&1)
code=$?
echo "--- two programs missing (exit $code):"; echo "$output" | grep -i "skip\|not installed" | head -5
expect "a run without programs of the desktop passes" test "$code" = 0
expect "it skips" says "$skip_line"
expect "it names xdotool and its package" says "xdotool (package xdotool)"
expect "it names xfce4-panel and its package" says "xfce4-panel (package xfce4-panel)"

# An xfce4-panel that ends at once, before its tray starts.
mkdir "$work/broken"
printf '#!/bin/sh\nexit 3\n' >"$work/broken/xfce4-panel"
chmod +x "$work/broken/xfce4-panel"
output=$(PATH=$work/broken:$PATH "$program" "$one_test" 2>&1)
code=$?
echo "--- a panel that does not start (exit $code):"; echo "$output" | grep -i "did not start\|skip" | head -5
expect "a desktop that does not start fails the run" test "$code" != 0
expect "it is not taken for a skip" test -z "$(grep -F -- "$skip_line" <<<"$output")"
expect "it names what did not start and how" says "xfce4-panel's system tray (org.kde.StatusNotifierWatcher on the bus) did not start within 60 s (the program exited with 3)"
exit $fail
