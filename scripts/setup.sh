#!/usr/bin/env bash
# Installs the Debian 12 packages that building, testing and running RecMorph need, and only those
# that are missing. Sourced by test.sh and run.sh; safe to run again and again.
set -euo pipefail

RECMORPH_PACKAGES=(
  cmake ninja-build g++ pkg-config
  desktop-file-utils shared-mime-info dbus
  libgtest-dev
  qt6-base-dev libgl-dev
  ffmpeg libavformat-dev libavcodec-dev libavutil-dev
  libssl-dev
)

# What build-windows.sh needs on top: the mingw-w64 cross compilers (the -posix variant, whose C++
# library has std::thread), wine64 for the tests, dpkg-dev for apt-get source, and for the
# dialog's tests and screenshots a virtual display (Xvfb), imagemagick and a CJK font.
RECMORPH_WINDOWS_PACKAGES=(
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 mingw-w64-tools
  wine64 dpkg-dev make
  xvfb xauth imagemagick fonts-wqy-microhei
)

# What build-packages.sh needs on top of both: the Windows installer's compiler, dpkg-shlibdeps and
# file for CPack's Debian package, and lintian to check it.
RECMORPH_PACKAGING_PACKAGES=(
  nsis dpkg-dev file lintian
)

recmorph_setup() {
  local missing=()
  local p
  for p in "${RECMORPH_PACKAGES[@]}" "$@"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$p")
    fi
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "setup: installing ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
}
