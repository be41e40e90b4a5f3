#!/usr/bin/env bash
# CPU use of the real program while it polls the virtual sensor over a pseudo-terminal, in real
# time: connects, polls for SECONDS (default 60), disconnects; prints the program's CPU time per
# second of polling and its peak resident set.
#
#   bench/poll_cpu.sh [SECONDS]        (after scripts/build.sh)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-60}"
dir="$(mktemp -d /tmp/velmor-bench-XXXXXX)"
trap 'kill "$sim" 2>/dev/null || true; rm -rf "$dir"' EXIT
"$root/build/sim/velmor-sim" --port-dir "$dir" --sensor kit=COM1,type=4 >/dev/null &
sim=$!
for _ in $(seq 100); do [ -e "$dir/COM1" ] && break; sleep 0.05; done
cd "$dir"
printf '1' > CommunicationMode.ini
printf '\x01\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0' > CommParameter.ini
printf 'click 1007\nwait 8000\nclick 1006\nwait %d\nclick 1006\nwait 3000\nclick 1007\nwait 2000\nquit\n' \
  "$((seconds * 1000))" > session.txt
/usr/bin/time -f '%U %S %M' -o time.txt "$root/build/app/velmor" --port-dir "$dir" --script session.txt > transcript.txt
read -r user sys peak < time.txt
polls=$(( seconds / 2 ))
awk -v u="$user" -v s="$sys" -v t="$seconds" -v m="$peak" -v p="$polls" 'BEGIN {
  printf "polling %d s (about %d polls): CPU %.3f s in all, %.3f %% of a core over the whole run; peak resident %d KiB\n",
         t, p, u + s, 100 * (u + s) / (t + 15), m }'
if grep -q '^message' transcript.txt; then echo "messages during the run:"; grep '^message' transcript.txt; fi
