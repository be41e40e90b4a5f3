#!/usr/bin/env bash
# Builds the fuzz targets (fuzz/) with clang, libFuzzer and the address and undefined-behaviour
# sanitizers into ./build-fuzz, then runs each: first over its checked-in seeds (a regression
# check), then fuzzing for SECONDS (default 5). New inputs are kept in build-fuzz/corpus/TARGET,
# crashes and hangs in build-fuzz/findings/. Without clang or libFuzzer it says so and exits 0.
#   bash scripts/fuzz.sh [SECONDS] [TARGET...]
# Longer runs: bash scripts/fuzz.sh 600 fuzz_main_window   (or run build-fuzz/fuzz/TARGET by hand)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-5}"
shift || true
targets=("$@")
if ((${#targets[@]} == 0)); then
  targets=(fuzz_frames fuzz_channels fuzz_state_files fuzz_script fuzz_sim_requests fuzz_main_window
           fuzz_sensor_texts)
fi

cxx=""
for c in clang++-14 clang++; do
  if command -v "$c" >/dev/null; then cxx="$(command -v "$c")"; break; fi
done
if [ -z "$cxx" ]; then
  echo "fuzz targets skipped: no clang++ (scripts/install-deps.sh installs clang-14)"
  exit 0
fi
probe="$(mktemp -d)"
trap 'rm -rf "$probe"' EXIT
printf '#include <cstddef>\n#include <cstdint>\nextern "C" int LLVMFuzzerTestOneInput(const uint8_t*, size_t) { return 0; }\n' >"$probe/p.cpp"
if ! "$cxx" -fsanitize=fuzzer,address,undefined "$probe/p.cpp" -o "$probe/p" 2>/dev/null; then
  echo "fuzz targets skipped: $cxx cannot link libFuzzer (scripts/install-deps.sh installs libfuzzer-14-dev)"
  exit 0
fi

# ccache: paths below the folder that holds this checkout count as the same (as in
# scripts/build.sh), so two checkouts side by side share what was compiled.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(dirname "$PWD")}" CCACHE_NOHASHDIR=1
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER="$cxx" \
  -DVELMOR_FUZZ=ON "${launcher[@]}" >/dev/null
cmake --build build-fuzz --target "${targets[@]}" -j"$(nproc)"

mkdir -p build-fuzz/findings
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
status=0
for t in "${targets[@]}"; do
  seeds="fuzz/corpus/$t"
  corpus="build-fuzz/corpus/$t"
  mkdir -p "$corpus"
  # An absolute path: the window-level targets run each input in a working directory of its own,
  # and a crash or hang is written down from there.
  options=(-timeout=20 -rss_limit_mb=2048 -print_final_stats=1
           -artifact_prefix="$PWD/build-fuzz/findings/$t-")
  [ -f "fuzz/$t.dict" ] && options+=(-dict="fuzz/$t.dict")
  export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
  seed_check=()
  if [ "$t" = fuzz_main_window ]; then
    # Its inputs share kept sessions, which hold memory from one input to the next: a leak check
    # after each would scan the whole heap (most of the time then), and allocation stacks of
    # three frames name the place well enough. The plain schedule (no entropic weighting of
    # features) reaches more in the same time. The seed pass checks that a kept session gives
    # what a fresh one gives (the fuzz run below replays each seed as it is first).
    export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1:malloc_context_size=3"
    options+=(-entropic=0)
    seed_check=(env VELMOR_FUZZ_CHECK_KEPT=1)
  fi
  echo "== $t: seeds"
  if ! "${seed_check[@]}" "build-fuzz/fuzz/$t" "${options[@]}" -runs=0 "$seeds" \
      >"build-fuzz/$t.log" 2>&1; then
    tail -n 40 "build-fuzz/$t.log"; status=1; continue
  fi
  echo "== $t: ${seconds} s"
  if ! "build-fuzz/fuzz/$t" "${options[@]}" -max_total_time="$seconds" "$corpus" "$seeds" \
      >"build-fuzz/$t.log" 2>&1; then
    tail -n 40 "build-fuzz/$t.log"; status=1; continue
  fi
  grep -E "^stat::number_of_executed_units|^#[0-9]+.*DONE" "build-fuzz/$t.log" | tail -n 2 || true
done
exit "$status"
