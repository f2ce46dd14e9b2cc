#!/usr/bin/env bash
# Installs the Debian packages the build needs; does nothing when they are all present.
set -euo pipefail
PACKAGES=(
  build-essential cmake ninja-build pkg-config
  clang libclang-rt-14-dev lld
  libglm-dev nlohmann-json3-dev liblzma-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libsdl2-dev libsdl2-mixer-dev libepoxy-dev libbullet-dev
  libegl-mesa0 libgl1-mesa-dri
  libfreetype-dev libfontconfig-dev fonts-dejavu-core fonts-font-awesome fonts-comfortaa
  libstb-dev libimgui-dev libcurl4-openssl-dev libcpp-httplib-dev libssl-dev
  libnotify-dev
  libavcodec-dev libavformat-dev libavutil-dev libswscale-dev
  python3 xdg-utils
)
missing=()
for package in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
echo "Installing: ${missing[*]}" >&2
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
