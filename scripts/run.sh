#!/usr/bin/env bash
# Sets up, builds the two programs in Release (without the tests, which need further packages)
# and starts the program.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh scripts/packages-build.txt
cmake --preset run >/dev/null
cmake --build --preset run
exec build-run/resonance
