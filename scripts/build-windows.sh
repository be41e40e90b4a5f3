#!/usr/bin/env bash
# Cross-builds for 64-bit Windows into ./build-windows with Debian's MinGW-w64 (installed by
# scripts/install-deps-windows.sh): the core libraries, their unit tests, velmor-cli.exe and
# velmor-sim.exe. Run them under Wine with scripts/test-windows.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
[ "${1:-}" = "--no-install" ] || bash scripts/install-deps-windows.sh
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(dirname "$PWD")}" CCACHE_NOHASHDIR=1
cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64.cmake" \
  -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-windows -j"${VELMOR_JOBS:-$(nproc)}"
