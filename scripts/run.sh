#!/usr/bin/env bash
# Sets up, builds in Release and starts the program. Arguments go to cmake's build (e.g. a target).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh scripts/packages-build.txt
cmake --preset release >/dev/null
cmake --build --preset release
exec build/resonance
