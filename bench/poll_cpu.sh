#!/usr/bin/env bash
# CPU use of the real program while it polls the virtual sensor over a pseudo-terminal, in real
# time: connects, polls for SECONDS (default 60), disconnects; prints the program's CPU time per
# second of polling and its peak resident set.
#
#   bench/poll_cpu.sh [SECONDS]        (after scripts/build.sh)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-60}"
source "$root/bench/sim_session.sh"
printf 'click 1007\nwait 8000\nclick 1006\nwait %d\nclick 1006\nwait 3000\nclick 1007\nwait 2000\nquit\n' \
  "$((seconds * 1000))" > session.txt
/usr/bin/time -f '%U %S %M' -o time.txt "$root/build/app/velmor" --port-dir "$dir" --script session.txt > transcript.txt
read -r user sys peak < time.txt
polls=$(( seconds / 2 ))
awk -v u="$user" -v s="$sys" -v t="$seconds" -v m="$peak" -v p="$polls" 'BEGIN {
  printf "polling %d s (about %d polls): CPU %.3f s in all, %.3f %% of a core over the whole run; peak resident %d KiB\n",
         t, p, u + s, 100 * (u + s) / (t + 15), m }'
if grep -q '^message' transcript.txt; then echo "messages during the run:"; grep '^message' transcript.txt; fi
