#!/usr/bin/env bash
# Installs every Debian package the build, the program and the tests need; with --package also
# what scripts/package.sh needs on top (the package checker).
# Safe to run again: apt-get only installs what is missing.
set -euo pipefail
packages=(
  build-essential cmake pkg-config
  ccache                  # rebuilds, and a second checkout's build, reuse what was compiled
  qt6-base-dev            # Qt 6 Widgets (and the offscreen platform plugin)
  libgtest-dev libgmock-dev googletest
  libbenchmark-dev
  fonts-dejavu-core       # without a font every text renders as boxes
  xdg-utils               # xdg-open: opens the help document
  libbluetooth-dev        # RFCOMM socket headers for the Bluetooth channel (headers only)
  libsystemd-dev          # sd-bus: the known Bluetooth devices from bluetoothd
  dpkg-dev file           # the package test: CPack finds the binaries' library dependencies
  clang-14 libfuzzer-14-dev libclang-rt-14-dev  # fuzz targets (scripts/fuzz.sh): clang, libFuzzer, sanitizers
  libudev-dev             # the serial devices present, with maker, product and by-id name
  nlohmann-json3-dev      # settings files (JSON)
  libsqlite3-dev          # the service history
  poppler-utils           # the report tests: pdftotext reads the service report's text, pdftoppm renders its pages
  # Test tools: the trend window is driven with real clicks on an X display (tests/ under ui/qt).
  xvfb xdotool openbox x11-utils
  imagemagick             # screenshots of the X display for the window tests
)
# The service history shared by a team: the PostgreSQL client library, and the server for the
# tests' throwaway cluster (testing/postgres_cluster.sh).
packages+=(libpq-dev postgresql)
if [ "${1:-}" = "--package" ]; then
  packages+=(
    lintian               # checks the package against Debian's policy
    desktop-file-utils    # desktop-file-validate
    appstream             # appstreamcli validate
  )
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
fi
