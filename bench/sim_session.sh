# Sourced by the real-time benchmarks: starts velmor-sim with a main-model sensor on the service
# kit's COM1 in a fresh folder $dir (removed on exit, the simulator stopped), makes it the working
# directory and chooses the service kit on COM1 in its state files. Needs $root.
dir="$(mktemp -d /tmp/velmor-bench-XXXXXX)"
trap 'kill "$sim" 2>/dev/null || true; rm -rf "$dir"' EXIT
"$root/build/sim/velmor-sim" --port-dir "$dir" --sensor kit=COM1,type=4 >/dev/null &
sim=$!
for _ in $(seq 100); do [ -e "$dir/COM1" ] && break; sleep 0.05; done
cd "$dir"
# CommunicationMode.ini: the channel as one raw byte (1, the service kit). CommParameter.ini:
# seven little-endian 32-bit integers, mode 1 and port index 0 (COM1) first.
printf '\001' > CommunicationMode.ini
printf '\001\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0' > CommParameter.ini
