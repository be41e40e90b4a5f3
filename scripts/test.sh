#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build --output-on-failure -j"$(nproc)"
# Every fuzz target over its seeds and then a few seconds of fuzzing (skipped without clang).
bash scripts/fuzz.sh "${VELMOR_FUZZ_SECONDS:-5}"
# The core built for Windows and its unit tests under Wine (scripts/test-windows.sh).
bash scripts/test-windows.sh
