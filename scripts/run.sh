#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program with a virtual sensor attached: a
# main-model sensor on the service kit's line COM1 and one Bluetooth device, served by
# velmor-sim until the program exits. Press Connect to talk to it at once.
# Extra arguments are passed to velmor (for instance --script FILE for a scripted session).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh"
# The program keeps its state files in its working directory once that holds them (the first
# start below writes two of them).
mkdir -p "$root/velmor-run"
cd "$root/velmor-run"
# The Help button opens the help document from the working directory.
cp "$root/help/Service software LUMEN.chm" .

# The simulator publishes its lines as sim/COMn and its Bluetooth devices on sim/bt.sock.
simdir="$root/velmor-run/sim"
mkdir -p "$simdir"
"$root/build/sim/velmor-sim" --port-dir "$simdir" --bt-socket "$simdir/bt.sock" \
  --sensor kit=COM1,type=4 \
  --sensor bt=0080251A2B3C,type=4 >"$simdir/velmor-sim.out" 2>"$simdir/velmor-sim.log" &
sim_pid=$!
stop_sim() {
  kill "$sim_pid" 2>/dev/null || true
  wait "$sim_pid" 2>/dev/null || true
}
trap stop_sim EXIT INT TERM

# Wait (at most 5 s) until the simulator says it is ready.
for _ in $(seq 50); do
  grep -qx ready "$simdir/velmor-sim.out" 2>/dev/null && break
  if ! kill -0 "$sim_pid" 2>/dev/null; then
    echo "velmor-sim did not start:" >&2
    cat "$simdir/velmor-sim.log" >&2
    exit 1
  fi
  sleep 0.1
done

# First start: choose the service kit on COM1, so that Connect reaches the virtual sensor at
# once. Once the properties dialog has been confirmed, the user's own choice stays.
if [ ! -e CommParameter.ini ]; then
  # Seven little-endian 32-bit integers: mode 1, COM1, address 1, 9600 baud, 8E1, RTU, 5 preambles.
  printf '\001\000\000\000\000\000\000\000\001\000\000\000\003\000\000\000''\000\000\000\000\000\000\000\000\005\000\000\000' >CommParameter.ini
  printf '\001' >CommunicationMode.ini
fi

status=0
"$root/build/app/velmor" --port-dir "$simdir" --bt-sim "$simdir/bt.sock" "$@" || status=$?
exit "$status"
