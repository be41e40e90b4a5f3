#!/usr/bin/env bash
# The Debian package as built: packs it from the build folder BUILD, checks its fields and file
# list, unpacks it into a temporary root and runs the unpacked programs from there (--version,
# --help, and a scripted session of the unpacked velmor against the unpacked velmor-sim), so that
# a file missing from the package fails the check.
#
#   check_package.sh BUILD
set -euo pipefail
build="$(cd "$1" && pwd)"
work="$(mktemp -d /tmp/velmor-package-XXXXXX)"
sim_pid=""
cleanup() {
  if [ -n "$sim_pid" ]; then
    kill "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "package check: $*" >&2
  exit 1
}

version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"
[ -n "$version" ] || fail "no project version in $build/CMakeCache.txt"

# The package, packed into a folder of its own.
if ! cpack --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log" >&2
  fail "cpack failed"
fi
deb="$work/out/velmor_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || fail "no $(basename "$deb") in $(ls "$work/out")"

# Fields: the version from CMake, dependencies computed from the binaries.
[ "$(dpkg-deb -f "$deb" Package)" = velmor ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "version $(dpkg-deb -f "$deb" Version)"
depends="$(dpkg-deb -f "$deb" Depends)"
for lib in libc6 libqt6widgets6 libqt6gui6 libstdc++6; do
  [[ "$depends" == *"$lib ("* ]] || fail "Depends lacks $lib with its version: $depends"
done

# Every file, nothing else, owned by root.
expected="$work/expected"
{
  printf '%s\n' ./usr/bin/velmor ./usr/bin/velmor-sim \
    ./usr/share/applications/velmor.desktop ./usr/share/metainfo/velmor.metainfo.xml \
    ./usr/share/doc/velmor/changelog.gz ./usr/share/doc/velmor/copyright \
    ./usr/share/lintian/overrides/velmor \
    ./usr/share/man/man1/velmor.1.gz ./usr/share/man/man1/velmor-sim.1.gz \
    "./usr/share/velmor/Service software LUMEN.chm"
  for size in 16 22 24 32 48 64 128 256; do
    echo "./usr/share/icons/hicolor/${size}x${size}/apps/velmor.png"
  done
} | sort >"$expected"
dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' | sort >"$work/actual"
if ! diff -u "$expected" "$work/actual" >&2; then fail "the file list differs (- expected, + in the package)"; fi
owners="$(dpkg-deb --fsys-tarfile "$deb" | tar -tv --numeric-owner | awk '$2 != "0/0"')"
[ -z "$owners" ] || fail "files not owned by root: $owners"

# Unpacked into a temporary root, the programs run from there.
root="$work/root"
dpkg-deb -x "$deb" "$root"
for gz in "$root"/usr/share/man/man1/*.gz "$root/usr/share/doc/velmor/changelog.gz"; do
  gzip -t "$gz" || fail "damaged $gz"
done
for size in 16 22 24 32 48 64 128 256; do
  png="$root/usr/share/icons/hicolor/${size}x${size}/apps/velmor.png"
  file -b "$png" | grep -q "PNG image data, $size x $size" || fail "$png: $(file -b "$png")"
done
grep -qx 'Exec=velmor' "$root/usr/share/applications/velmor.desktop" || fail "desktop entry Exec"
grep -qx 'Icon=velmor' "$root/usr/share/applications/velmor.desktop" || fail "desktop entry Icon"

[ "$("$root/usr/bin/velmor" --version)" = "velmor $version" ] || fail "velmor --version"
[ "$("$root/usr/bin/velmor-sim" --version)" = "velmor-sim $version" ] || fail "velmor-sim --version"

# Started in a folder without state files: the user's folder, and the help document from the
# package's share folder.
run="$work/run"
config="$work/config"
mkdir -p "$run"
help="$(cd "$run" && XDG_CONFIG_HOME="$config" "$root/usr/bin/velmor" --help)"
grep -qF "State folder of this run: $config/velmor (the user's folder)" <<<"$help" ||
  fail "velmor --help does not name the user's folder: $help"
grep -qF "Help document: $root/usr/share/velmor/Service software LUMEN.chm" <<<"$help" ||
  fail "velmor --help does not find the packaged help document: $help"
[ ! -e "$config" ] || fail "--help created $config"

# As from the menu: velmor-sim started with no options publishes its line in the user's runtime
# folder, and velmor, started with no options, finds it there. A session: choose the service kit
# on COM1, connect, look, disconnect. Run as a technician's account would: as nobody when this
# check runs as root (root is let through where a normal user is not, a port marked exclusive).
runtime="$work/runtime"
mkdir -m 700 "$runtime"
as_user=()
if [ "$(id -u)" -eq 0 ]; then
  chmod 755 "$work"
  mkdir "$config"
  chown nobody "$run" "$runtime" "$config"
  mkdir -p "$work/home" && chown nobody "$work/home"
  as_user=(setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups --inh-caps=-all
           env HOME="$work/home")
fi
start_sim() {
  XDG_RUNTIME_DIR="$runtime" "${as_user[@]}" "$root/usr/bin/velmor-sim" >"$work/sim.out" 2>"$work/sim.log" &
  sim_pid=$!
  for _ in $(seq 400); do
    grep -qx ready "$work/sim.out" 2>/dev/null && break
    kill -0 "$sim_pid" 2>/dev/null || fail "velmor-sim ended: $(cat "$work/sim.log")"
    sleep 0.05
  done
  grep -qx ready "$work/sim.out" || fail "velmor-sim did not get ready"
}
session() {
  (cd "$run" && XDG_CONFIG_HOME="$config" XDG_RUNTIME_DIR="$runtime" \
    "${as_user[@]}" "$root/usr/bin/velmor" --script "$work/session.txt" 2>&1)
}
start_sim
grep -qF "kit $runtime/velmor-sim/COM1: type 4" "$work/sim.out" || fail "velmor-sim serves: $(cat "$work/sim.out")"
printf '%s\n' 'click 1027' 'click 1004' 'select 1045 0' 'dump' 'click 1' 'click 1007' 'wait 6000' 'dump' \
  'click 1007' 'wait 1500' 'quit' >"$work/session.txt"
status=0
transcript="$(session)" || status=$?
[ "$status" -eq 0 ] || fail "the session ended with status $status: $transcript"
grep -qF "$runtime/velmor-sim/COM1 (virtual sensor velmor-sim)" <<<"$transcript" ||
  fail "the properties dialog does not show the virtual sensor's line: $transcript"
grep -qF '"Connected to Compressor 2 via service kit"' <<<"$transcript" || fail "not connected: $transcript"
grep -qF '"23051234"' <<<"$transcript" || fail "no serial number: $transcript"
if grep -q '^message' <<<"$transcript"; then fail "messages in the session: $transcript"; fi

# A second velmor-sim does not take the folder of a running one.
if XDG_RUNTIME_DIR="$runtime" timeout 5 "${as_user[@]}" "$root/usr/bin/velmor-sim" >/dev/null 2>"$work/second.log"; then
  fail "a second velmor-sim started"
fi
grep -qF "another velmor-sim" "$work/second.log" || fail "second velmor-sim: $(cat "$work/second.log")"

# Killed, it leaves its link behind; the program does not follow it to whatever terminal now has
# that number, and a new velmor-sim clears it and serves again.
kill -KILL "$sim_pid"
wait "$sim_pid" 2>/dev/null || true
sim_pid=""
[ -L "$runtime/velmor-sim/COM1" ] || fail "no link left behind to test with"
printf '%s\n' 'click 1007' 'wait 6000' 'dump' 'quit' >"$work/session.txt"
transcript="$(session)" || true
if grep -qF '"Connected to' <<<"$transcript"; then fail "connected over a dead virtual sensor's link: $transcript"; fi
start_sim
printf '%s\n' 'click 1007' 'wait 6000' 'dump' 'click 1007' 'wait 1500' 'quit' >"$work/session.txt"
transcript="$(session)" || true
grep -qF '"Connected to Compressor 2 via service kit"' <<<"$transcript" || fail "not connected again: $transcript"

# The state files went to the user's folder, created private; nothing into the working directory.
[ "$(stat -c %a "$config/velmor")" = 700 ] || fail "$config/velmor has mode $(stat -c %a "$config/velmor")"
for f in velmor.ini CommunicationMode.ini CommParameter.ini; do
  [ -f "$config/velmor/$f" ] || fail "no $f in $config/velmor"
done
[ -z "$(ls -A "$run")" ] || fail "files in the working directory: $(ls -A "$run")"
echo "package check: $(basename "$deb") ($(du -k "$deb" | cut -f1) KiB) is complete and runs"
