#!/usr/bin/env bash
# deps.sh [--app] [PACKAGE...]: installs the Debian packages that building and
# testing need (with --app: only those that building and running the
# application need), and the packages named, when missing.
set -euo pipefail

only_app=false
if [ "${1:-}" = "--app" ]; then
  only_app=true
  shift
fi

# Building and running the application (scripts/start.sh): the compiler and
# build tools (dpkg-dev for Debian's build flags), Qt and the libraries, the session bus and a keyring for the
# passwords, the manual pages the manual-page browser shows, the MIME
# database that learns the session files' type.
app_packages=(
  g++ cmake ninja-build pkg-config ccache dpkg-dev
  qt6-base-dev libgl-dev
  libpugixml-dev libsecret-1-dev libvterm-dev
  dbus gnome-keyring
  man-db bsdextrautils groff-base
  shared-mime-info
  bash
)

# The tests, benchmarks and fuzz harnesses besides (scripts/test.sh).
test_packages=(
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
)

packages=("${app_packages[@]}")
if ! $only_app; then packages+=("${test_packages[@]}"); fi
packages+=("$@")

# The desktop the end-to-end test runs the application on (window manager,
# panel with a system tray, SSH server, input, window-listing and screen-capture tools): installed when the
# system offers them; without them that test skips and says why.
desktop_packages=()
if ! $only_app; then desktop_packages=(openbox xfce4-panel openssh-server xdotool x11-utils imagemagick); fi

missing_of() {
  local p
  for p in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
      echo "$p"
    fi
  done
}

mapfile -t missing < <(missing_of "${packages[@]}")
mapfile -t missing_desktop < <(missing_of "${desktop_packages[@]}")

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
if ((${#missing[@]} + ${#missing_desktop[@]})); then
  $sudo apt-get update -qq
fi
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
if ((${#missing_desktop[@]})); then
  echo "Installing: ${missing_desktop[*]}"
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing_desktop[@]}" ||
    echo "Could not install ${missing_desktop[*]}: the desktop end-to-end test will skip"
fi
