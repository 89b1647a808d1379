#!/usr/bin/env bash
# deps.sh [--app] [--missing] [PACKAGE...]: installs the Debian packages that
# building and testing need (with --app: only those that building and running
# the application need), and the packages named, when missing; with
# --missing, only prints those that are missing, one a line, and installs
# nothing.
#
# A package counts as installed in every state in which its files are in place
# and configured: installed, and with its triggers pending or awaited (as
# while a desktop's automatic updates run). apt waits for the package
# manager's locks, held while another install or an automatic update runs, up
# to MARQUELL_APT_LOCK_WAIT seconds (default 900) instead of failing at once.
set -euo pipefail

only_app=false
only_list=false
while (($#)); do
  case $1 in
    --app) only_app=true ;;
    --missing) only_list=true ;;
    *) break ;;
  esac
  shift
done

# Building and running the application (scripts/start.sh): the compiler and
# build tools (dpkg-dev for Debian's build flags), Qt and the libraries, the
# session bus and a keyring for the passwords, the manual pages the
# manual-page browser shows, the MIME database that learns the session files'
# type; libxcb for the first window's startup id under X.
app_packages=(
  g++ cmake ninja-build pkg-config ccache dpkg-dev
  qt6-base-dev libgl-dev
  libpugixml-dev libsecret-1-dev libfontconfig-dev
  libxcb1-dev
  dbus gnome-keyring
  man-db bsdextrautils groff-base
  shared-mime-info
  bash
)

# The tests, benchmarks and fuzz harnesses besides (scripts/test.sh);
# libvterm only for them: the screen's comparison tests and fuzz harness
# hold the screen to it, and the throughput benchmark times it beside the
# screen.
test_packages=(
  libvterm-dev
  clang libclang-rt-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  fonts-dejavu-core
  libsecret-tools libgcr-3-dev
  xvfb libx11-dev libxtst-dev libxdamage-dev openbox
  at-spi2-core python3-pyatspi
  poppler-utils
  desktop-file-utils
  dpkg-dev lintian devscripts appstream xdg-utils libfile-mimeinfo-perl
  dash zsh fish
  python3
  vttest
)

packages=("${app_packages[@]}")
if ! $only_app; then packages+=("${test_packages[@]}"); fi
packages+=("$@")

# The desktop the end-to-end test runs the application on (window manager,
# panel with a system tray, SSH server, input, window-listing and screen-capture tools, and the screen reader
# with its speech that the desktop tests hear): installed when the system offers them; without them that test
# skips and says why.
desktop_packages=()
if ! $only_app; then
  desktop_packages=(openbox xfce4-panel openssh-server xdotool x11-utils imagemagick orca speech-dispatcher espeak-ng)
fi

# The packages of those named that are not installed: one dpkg-query for all
# of them (a package it does not know is not installed).
installed_states=" installed triggers-pending triggers-awaited "
missing_of() {
  (($#)) || return 0
  local -A installed=()
  local name state
  while read -r name state; do
    if [[ $installed_states == *" $state "* ]]; then installed[${name%%:*}]=1; fi
  done < <(dpkg-query -W -f='${Package} ${db:Status-Status}\n' "$@" 2>/dev/null || true)
  for name in "$@"; do
    [ -n "${installed[$name]:-}" ] || echo "$name"
  done
}

mapfile -t missing < <(missing_of "${packages[@]}")
mapfile -t missing_desktop < <(missing_of "${desktop_packages[@]}")
if $only_list; then
  if ((${#missing[@]})); then printf '%s\n' "${missing[@]}"; fi
  exit 0
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
lock_wait=${MARQUELL_APT_LOCK_WAIT:-900}
# (The environment is given through env: sudo would drop it.)
apt_get() { $sudo env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout="$lock_wait" "$@"; }
# apt-get update waits for no lock of its own (that of the package lists):
# it is tried again every two seconds while another holds that lock.
apt_update() {
  local deadline=$((SECONDS + lock_wait)) said
  while ! said=$(apt_get update -qq 2>&1); do
    if ! grep -q 'Could not get lock' <<<"$said" || ((SECONDS >= deadline)); then
      printf '%s\n' "$said" >&2
      return 1
    fi
    echo "Waiting for the package lists, which another program is updating"
    sleep 2
  done
  if [ -n "$said" ]; then printf '%s\n' "$said"; fi
}

if ((${#missing[@]} + ${#missing_desktop[@]})); then
  apt_update
fi
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  apt_get install -y -qq --no-install-recommends "${missing[@]}"
fi
if ((${#missing_desktop[@]})); then
  echo "Installing: ${missing_desktop[*]}"
  apt_get install -y -qq --no-install-recommends "${missing_desktop[@]}" ||
    echo "Could not install ${missing_desktop[*]}: the desktop end-to-end test will skip"
fi
