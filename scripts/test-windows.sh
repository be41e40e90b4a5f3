#!/usr/bin/env bash
# Builds for Windows (scripts/build-windows.sh) and runs the unit tests of the core libraries
# under Wine, headless, in a Wine prefix made for this run in a temporary folder. Fails when the
# cross tools or Wine cannot be installed (Debian has them), so that a test run never passes
# without them.
# Options: --no-build runs what build-windows/ holds.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${1:-}" != "--no-build" ]; then
  if ! bash scripts/install-deps-windows.sh; then
    echo "Windows tests: the MinGW-w64 cross tools or Wine could not be installed (scripts/install-deps-windows.sh)"
    exit 1
  fi
  start=$SECONDS
  bash scripts/build-windows.sh --no-install
  echo "Windows build: $((SECONDS - start)) s"
fi

export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" DISPLAY=
WINEPREFIX="$(mktemp -d "${TMPDIR:-/tmp}/velmor-wine.XXXXXX")"
export WINEPREFIX
echo_pid=
cleanup() {
  wineserver -k 2>/dev/null || true
  [ -z "$echo_pid" ] || kill "$echo_pid" 2>/dev/null || true
  rm -rf "$WINEPREFIX"
}
trap cleanup EXIT
start=$SECONDS
wineboot -i >/dev/null 2>&1
# A line for the serial port tests: a pseudo-terminal whose other end echoes every byte, mapped
# to COM7 in the prefix's registry (Wine maps COM1 and up to the host's /dev/ttyS* unless told
# otherwise: no test opens those, and no real port of this machine is ever touched).
echo_pty="$WINEPREFIX/echo-line"
python3 - "$echo_pty" <<'PY' &
import os, sys, tty
master, line = os.openpty()
tty.setraw(line)
with open(sys.argv[1] + ".tmp", "w") as f:
    f.write(os.ttyname(line))
os.rename(sys.argv[1] + ".tmp", sys.argv[1])
while True:
    try:
        data = os.read(master, 256)
    except OSError:
        break
    if not data:
        break
    os.write(master, data)
PY
echo_pid=$!
for _ in $(seq 50); do [ -s "$echo_pty" ] && break; sleep 0.1; done
wine reg add 'HKLM\Software\Wine\Ports' /v COM7 /d "$(cat "$echo_pty")" /f >/dev/null 2>&1
wineserver -w
ln -sfn "$(cat "$echo_pty")" "$WINEPREFIX/dosdevices/com7"
export VELMOR_TEST_ECHO_PORT=COM7
echo "Wine prefix: $((SECONDS - start)) s"

start=$SECONDS
failed=0
passed=0
while IFS= read -r test; do
  name=$(basename "$test" .exe)
  if timeout 600 wine "$test" --gtest_brief=1 ${VELMOR_GTEST_FILTER:+--gtest_filter="$VELMOR_GTEST_FILTER"} \
    >"$WINEPREFIX/$name.log" 2>&1; then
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
