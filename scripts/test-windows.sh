#!/usr/bin/env bash
# Builds for Windows (scripts/build-windows.sh) and runs the unit tests of the core libraries
# under Wine, headless, in a Wine prefix made for this run in a temporary folder. Skips (exit 0)
# only where the cross tools cannot be installed; on Debian they can.
# Options: --no-build runs what build-windows/ holds.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${1:-}" != "--no-build" ]; then
  if ! bash scripts/install-deps-windows.sh; then
    echo "Windows tests skipped: the MinGW-w64 cross tools or Wine cannot be installed here"
    exit 0
  fi
  start=$SECONDS
  bash scripts/build-windows.sh --no-install
  echo "Windows build: $((SECONDS - start)) s"
fi

export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" DISPLAY=
WINEPREFIX="$(mktemp -d "${TMPDIR:-/tmp}/velmor-wine.XXXXXX")"
export WINEPREFIX
cleanup() {
  wineserver -k 2>/dev/null || true
  rm -rf "$WINEPREFIX"
}
trap cleanup EXIT
start=$SECONDS
wineboot -i >/dev/null 2>&1
# Wine maps COM1 and up to the host's /dev/ttyS*: no test may open a real port of this machine.
rm -f "$WINEPREFIX"/dosdevices/com[0-9]*
echo "Wine prefix: $((SECONDS - start)) s"

start=$SECONDS
failed=0
passed=0
while IFS= read -r test; do
  name=$(basename "$test" .exe)
  if wine "$test" --gtest_brief=1 >"$WINEPREFIX/$name.log" 2>&1; then
    passed=$((passed + 1))
    echo "passed  $name ($(grep -o '[0-9]* tests\? from' "$WINEPREFIX/$name.log" | head -1 | cut -d' ' -f1) cases)"
  else
    failed=$((failed + 1))
    echo "FAILED  $name"
    cat "$WINEPREFIX/$name.log"
  fi
done < <(find build-windows -name '*_tests.exe' -not -path '*/googletest/*' | sort)
echo "Windows unit tests under Wine: $((SECONDS - start)) s"
echo "windows: $passed passed, $failed failed"
[ "$failed" -eq 0 ] && [ "$passed" -gt 0 ]
