#!/usr/bin/env bash
# Builds the Debian package as scripts/package.sh builds it (optimised, with
# Debian's hardening flags, in the folder given, through the compiler cache)
# and checks it as a packager and a desktop would: lintian --pedantic reports
# no error or warning and no hardening tag, hardening-check passes for both
# programs and their .comment sections are stripped, neither program nor
# the package needs libvterm (only the tests' oracle); unpacked, the desktop
# entries of both programs and the AppStream metadata validate, the copyright
# file grants the MIT licence of the source's LICENSE in Debian's
# machine-readable form and the metadata names it, nothing offers Marquell
# for a file type while the MIME database made from its files names an
# exported session file by the application's type, and both programs answer
# --help and --version, with a display and without, by the name they were
# run by. The package recommends Qt's Wayland plugin, overrides lintian's
# informational tags that do not apply, both desktop entries ask for startup
# notification, the icon's glyph is opaque, and a second build from a clean
# folder gives the same package bit for bit.
# package_test.sh <package build folder>
set -euo pipefail
build=$1
source_root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

missing=()
for tool in cmake cpack dpkg-buildflags dpkg-deb dpkg-shlibdeps lintian hardening-check readelf desktop-file-validate \
    appstreamcli update-mime-database xdg-mime mimetype; do
  command -v "$tool" >/dev/null || missing+=("$tool")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "FAILED: missing ${missing[*]} (packages dpkg-dev lintian devscripts binutils desktop-file-utils appstream" \
    "shared-mime-info xdg-utils libfile-mimeinfo-perl; scripts/deps.sh installs them)"
  exit 1
fi

"$source_root/scripts/package.sh" "$build" > "$work/package.log" 2>&1 ||
  { tail -50 "$work/package.log"; echo "FAILED: scripts/package.sh"; exit 1; }
deb=$(tail -1 "$work/package.log")
[ -f "$deb" ] || { tail -50 "$work/package.log"; echo "FAILED: scripts/package.sh made no package"; exit 1; }

fail=0
check() { if ! "$@"; then echo "FAILED: $*"; fail=1; fi; }

# lintian, pedantic: errors and warnings fail, and so does any tag of the
# programs' hardening or of a section stripping leaves; the rest is shown.
lintian --pedantic -I --tag-display-limit 0 "$deb" > "$work/lintian.txt" 2>&1 || true
grep -E '^[A-Z]: ' "$work/lintian.txt" || true
if grep -qE '^[EW]: ' "$work/lintian.txt"; then
  echo "FAILED: lintian reports errors or warnings"; fail=1
fi
if grep -qE '^[A-Z]: [^ ]+: (hardening-|binary-has-unneeded-section)' "$work/lintian.txt"; then
  echo "FAILED: lintian reports the programs' hardening or unneeded sections"; fail=1
fi

root=$work/root
dpkg-deb -x "$deb" "$root"
share=$root/usr/share
check desktop-file-validate "$share/applications/org.marquell.Marquell.desktop"
check desktop-file-validate "$share/applications/org.marquell.Marquell.Terminal.desktop"
appstreamcli validate --no-net "$share/metainfo/org.marquell.Marquell.metainfo.xml" > "$work/appstream.txt" 2>&1 ||
  { cat "$work/appstream.txt"; echo "FAILED: appstreamcli validate"; fail=1; }
if grep -qE '^[EW]: ' "$work/appstream.txt"; then cat "$work/appstream.txt"; echo "FAILED: AppStream warnings"; fail=1; fi
for side in 16 22 24 32 48 64 128 256 512; do check test -f "$share/icons/hicolor/${side}x${side}/apps/marquell.png"; done
check test -f "$share/icons/hicolor/scalable/apps/marquell.svg"
check test -f "$share/man/man1/Marquell.1.gz"
check test -f "$share/man/man1/marquell-terminal.1.gz"
check test -f "$share/doc/marquell/copyright"

# The licence: the copyright file in Debian's machine-readable form, every
# file under the Expat (MIT) licence, whose text there is the LICENSE's; the
# metadata names it for software centres.
copyright=$share/doc/marquell/copyright
check grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' "$copyright"
awk '/^Files: \*$/ { files = 1 } files && /^$/ { exit } files' "$copyright" > "$work/files.txt"
check grep -qx 'License: Expat' "$work/files.txt"
check grep -qx 'Copyright: [0-9-]* The Marquell developers' "$work/files.txt"
# The stand-alone licence paragraph, unfolded (" ." is an empty line).
awk '/^License: Expat$/ { n++; next } n == 2 && /^ / { line = substr($0, 2); print (line == "." ? "" : line) }
     n == 2 && !/^ / { exit }' "$copyright" > "$work/expat.txt"
sed -n '/^Permission is hereby granted/,$p' "$source_root/LICENSE" > "$work/license.txt"
if [ ! -s "$work/expat.txt" ] || ! diff -u "$work/license.txt" "$work/expat.txt"; then
  echo "FAILED: the copyright file's Expat text is not the LICENSE's"; fail=1
fi
check grep -q 'Copyright (c) [0-9-]* The Marquell developers' "$source_root/LICENSE"
check grep -q '<project_license>MIT</project_license>' "$share/metainfo/org.marquell.Marquell.metainfo.xml"
# Marquell opens no file it is given (session files come in through File >
# Import Sessions): neither the metadata nor the desktop entries offer it for
# one, while the type stays installed, for file managers to name the files.
if grep -q '<mediatype>' "$share/metainfo/org.marquell.Marquell.metainfo.xml"; then
  echo "FAILED: the metadata offers Marquell for a file type"; fail=1
fi
if grep -q '^MimeType=' "$share"/applications/*.desktop; then
  echo "FAILED: a desktop entry offers a program for a file type"; fail=1
fi

check update-mime-database "$share/mime"
printf '<?xml version="1.0" encoding="UTF-8"?>\n<plist version="1.0"><dict/></plist>\n' > "$work/Exported.mq3"
type=$(XDG_DATA_DIRS=$share xdg-mime query filetype "$work/Exported.mq3" 2>/dev/null || true)
check test "$type" = "application/x-marquell-sessions"

# The programs: built with every hardening feature, stripped of the
# compilers' comments. Control flow protection is asked for only where the C
# library's start files carry it (Debian 12's do not, so no program there
# can have it, and its dpkg-buildflags gives no flag for it).
unprotected=()
start_files=$(g++ -print-file-name=Scrt1.o 2>/dev/null || true)
if [ ! -f "$start_files" ] || ! readelf -nW "$start_files" | grep -qE 'feature: .*(IBT|BTI)'; then
  unprotected=(--nocfprotection)
  echo "The C library's start files carry no control flow protection: hardening-check does not ask for it"
fi
for program in usr/bin/Marquell usr/libexec/marquell/Terminal; do
  hardening-check "${unprotected[@]}" "$root/$program" > "$work/hardening.txt" 2>&1 ||
    { cat "$work/hardening.txt"; echo "FAILED: hardening-check $program"; fail=1; }
  if readelf -SW "$root/$program" | grep -qE ' \.comment | \.note '; then
    echo "FAILED: $program keeps its .comment or .note section"; fail=1
  fi
done

# libvterm is the tests' oracle only: no program needs it, nor does the package.
for program in usr/bin/Marquell usr/libexec/marquell/Terminal; do
  if readelf -dW "$root/$program" | grep -q 'NEEDED.*libvterm'; then echo "FAILED: $program needs libvterm"; fail=1; fi
done
if dpkg-deb -f "$deb" Depends | grep -q vterm; then
  echo "FAILED: the package depends on libvterm: $(dpkg-deb -f "$deb" Depends)"; fail=1
fi

# The programs: with the test run's display (offscreen), and with none.
for program in Marquell marquell-terminal; do
  for display in with without; do
    if [ "$display" = with ]; then run=(env); else run=(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM); fi
    help=$("${run[@]}" "$root/usr/bin/$program" --help 2>&1) || { echo "FAILED: $program --help ($display a display)"; fail=1; }
    grep -q -- '--version' <<<"$help" || { echo "FAILED: $program --help ($display a display) says: $help"; fail=1; }
    version=$("${run[@]}" "$root/usr/bin/$program" --version 2>&1) || { echo "FAILED: $program --version"; fail=1; }
    # The name it was run by: "marquell-terminal" through the link in the PATH.
    grep -qE "^$program 3\.[0-9]+\.[0-9]+\$" <<<"$version" ||
      { echo "FAILED: $program --version ($display a display) says: $version"; fail=1; }
  done
done
if "$root/usr/bin/marquell-terminal" --no-such-option >/dev/null 2>&1; then
  echo "FAILED: an unknown option is accepted"; fail=1
fi
# As xterm: -e runs a command in place of the login shell (in the folder it
# was started in), the Terminal ending once it ended; -T titles the window.
ran=$work/ran.txt
(cd "$work" && ASAN_OPTIONS=detect_leaks=0 timeout 60 "$root/usr/bin/marquell-terminal" -T 'A title' -e sh -c 'echo ok > ran.txt') ||
  { echo "FAILED: marquell-terminal -e sh -c 'echo ok' did not end by itself"; fail=1; }
[ "$(cat "$ran" 2>/dev/null)" = ok ] || { echo "FAILED: marquell-terminal -e did not run its command"; fail=1; }
refusal=$("$root/usr/bin/marquell-terminal" --no-such-option 2>&1 || true)
grep -q '^marquell-terminal: ' <<<"$refusal" || { echo "FAILED: the refusal is not the run name's: $refusal"; fail=1; }

# Under Wayland the programs need Qt's Wayland plugin: recommended.
recommends=$(dpkg-deb -f "$deb" Recommends)
grep -qE '(^|, )qt6-wayland(,|$)' <<<"$recommends" || { echo "FAILED: Recommends: $recommends"; fail=1; }
# lintian's informational tags that do not apply are overridden, each with its reason.
overrides=$root/usr/share/lintian/overrides/marquell
check test -f "$overrides"
if [ -f "$overrides" ] && grep -qvE '^(#|marquell: )' "$overrides"; then
  echo "FAILED: the lintian overrides hold a line that is neither a reason nor an override"; fail=1
fi
if grep -qE '^I: [^ ]+: spelling-error-in-binary' "$work/lintian.txt"; then
  echo "FAILED: lintian's spelling tags are not overridden"; fail=1
fi
# Both programs' entries tell the launcher when their window shows.
for entry in org.marquell.Marquell.desktop org.marquell.Marquell.Terminal.desktop; do
  check grep -qx 'StartupNotify=true' "$share/applications/$entry"
done
# The icon's ">_" is opaque: no pixel in the middle of its body (where the
# glyph stands) lets what is behind it through.
for side in 32 48 128; do
  middle=$(python3 "$source_root/tests/install/png_alpha.py" "$share/icons/hicolor/${side}x${side}/apps/marquell.png" ||
    echo none)
  [ "$middle" = 255 ] || { echo "FAILED: the ${side}-pixel icon's middle is not opaque ($middle)"; fail=1; }
done
grep -q 'fill="#e6e9ee"' "$share/icons/hicolor/scalable/apps/marquell.svg" ||
  { echo "FAILED: the scalable icon draws no opaque glyph"; fail=1; }

# Reproducible: the package built again in the emptied folder is the same,
# bit for bit (the programs' build ids included).
cp "$deb" "$work/first.deb"
deb=$work/first.deb
rm -rf "$build"
"$source_root/scripts/package.sh" "$build" > "$work/package2.log" 2>&1 ||
  { tail -50 "$work/package2.log"; echo "FAILED: the second scripts/package.sh"; exit 1; }
deb2=$(tail -1 "$work/package2.log")
if ! cmp -s "$deb" "$deb2"; then
  echo "FAILED: two builds of one commit differ"; fail=1
  (cd "$work" && mkdir -p a b && dpkg-deb -R "$deb" a && dpkg-deb -R "$deb2" b && diff -r a b | head -20) || true
fi
exit $fail
