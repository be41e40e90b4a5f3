#!/usr/bin/env bash
# Installs the Debian packages the Windows build and its tests under Wine need: the MinGW-w64
# cross compiler (POSIX threads variant: std::thread and std::mutex), Wine to run the tests,
# and the sources of the libraries that have no MinGW build in Debian (SQLite's amalgamation,
# the JSON header, GoogleTest).
# Safe to run again: apt-get only installs what is missing.
set -euo pipefail
packages=(
  g++-mingw-w64-x86-64-posix  # x86_64-w64-mingw32-g++-posix (GCC 12)
  mingw-w64-tools             # x86_64-w64-mingw32-pkg-config, widl
  binutils-mingw-w64-x86-64
  wine wine64                 # runs the unit tests and velmor-cli.exe (headless)
  python3                     # the echo line of the serial port tests (scripts/test-windows.sh)
  nlohmann-json3-dev          # settings files (header only)
  googletest                  # GoogleTest sources, compiled for Windows by the Windows build
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
