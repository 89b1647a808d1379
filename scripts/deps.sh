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

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
