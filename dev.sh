#!/usr/bin/env bash
# Sets up a Debian 12 machine, builds, then runs the application or every test.
#   ./dev.sh run    build and start Tallowmere
#   ./dev.sh test   build and run every test with ctest
set -euo pipefail
cd "$(dirname "$0")"

packages=(
  cmake g++ make pkg-config
  qt6-base-dev qt6-image-formats-plugins libgl-dev
  libgtest-dev libgmock-dev
  lame ffmpeg libavcodec-dev libavformat-dev libswresample-dev libavutil-dev
  fonts-liberation xdg-utils xvfb xauth
)

install_missing_packages() {
  local missing=()
  for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo apt-get update
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
}

build() {
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
  cmake --build build -j"$(nproc)"
}

case "${1:-}" in
  run)
    install_missing_packages
    build
    exec build/bin/tallowmere
    ;;
  test)
    install_missing_packages
    build
    cd build
    QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)" --timeout 900
    ;;
  *)
    echo "usage: $0 run|test" >&2
    exit 2
    ;;
esac
