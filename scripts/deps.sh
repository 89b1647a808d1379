#!/usr/bin/env bash
# deps.sh [PACKAGE...]: installs the Debian packages that building and testing
# need, and the packages named, when missing.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config ccache
  clang libclang-rt-dev
  qt6-base-dev libgl-dev
  libpugixml-dev libsecret-1-dev libvterm-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  fonts-dejavu-core
  dbus gnome-keyring libsecret-tools
  xvfb libx11-dev libxtst-dev openbox
  poppler-utils
  desktop-file-utils shared-mime-info
  bash dash zsh fish
  man-db bsdextrautils groff-base
  python3
  "$@"
)

# The desktop the end-to-end test runs the application on (window manager,
# panel with a system tray, SSH server, input tool): installed when the
# system offers them; without them that test skips and says why.
desktop_packages=(openbox xfce4-panel openssh-server xdotool)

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
