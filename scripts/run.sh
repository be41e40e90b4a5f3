#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program.
# Extra arguments are passed to velmor (for instance --script FILE for a scripted session).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh"
# The program keeps its state files in its working directory.
mkdir -p "$root/velmor-run"
cd "$root/velmor-run"
exec "$root/build/app/velmor" "$@"
