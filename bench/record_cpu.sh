#!/usr/bin/env bash
# CPU of the real program against the virtual sensor over a pseudo-terminal, in real time: polling
# for SECONDS (default 60) without recording (a scripted session), then `velmor record` with a row
# every 2 s, averaged, for the same time. Prints the CPU time per poll of each and their ratio.
#
#   bench/record_cpu.sh [SECONDS]        (after scripts/build.sh)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-60}"
source "$root/bench/sim_session.sh"
# Both runs: connect, about 4 s to the first poll, SECONDS of polls, disconnect.
printf 'click 1007\nwait 8000\nclick 1006\nwait %d\nclick 1006\nwait 3000\nclick 1007\nwait 2000\nquit\n' \
  "$((seconds * 1000 + 4000))" > session.txt
/usr/bin/time -f '%U %S %M' -o polling.txt "$root/build/app/velmor" --port-dir "$dir" \
  --script session.txt > transcript.txt
duration=$(printf '%02d:%02d:%02d' $(((seconds + 4) / 3600)) $(((seconds + 4) / 60 % 60)) $(((seconds + 4) % 60)))
/usr/bin/time -f '%U %S %M' -o recording.txt "$root/build/app/velmor" record --interval 00:00:02 \
  --average --duration "$duration" --port-dir "$dir" run.csv 2> record.log || { cat record.log; exit 1; }
read -r pu ps pm < polling.txt
read -r ru rs rm < recording.txt
rows=$(($(wc -l < run.csv) - 10))
awk -v pu="$pu" -v ps="$ps" -v ru="$ru" -v rs="$rs" -v pm="$pm" -v rm="$rm" -v p="$((seconds / 2))" -v rows="$rows" 'BEGIN {
  a = (pu + ps) / p * 1000; b = (ru + rs) / p * 1000
  printf "polling only:       %.2f ms CPU per poll (connect and disconnect included), peak %d KiB\n", a, pm
  printf "polling, recording: %.2f ms CPU per poll, peak %d KiB, %d rows written\n", b, rm, rows
  printf "ratio: %.2f\n", b / a }'
