#!/usr/bin/env bash
# Sets up, builds and runs every test: the Release suite, then the suite under
# AddressSanitizer and UndefinedBehaviorSanitizer, then the web page's tests.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh scripts/packages-build.txt scripts/packages-test.txt scripts/packages-report.txt scripts/packages-web.txt
cmake --preset release >/dev/null
cmake --build --preset release
ctest --preset release
cmake --preset sanitize >/dev/null
cmake --build --preset sanitize
ctest --preset sanitize -LE 'smoke|e2e'
# The window tests drive the X and SDL libraries: the one leak of theirs is suppressed by name,
# so that a leak of ours still fails there.
LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp ctest --preset sanitize -L 'smoke|e2e'
# The web page: built with emscripten, tested under node and in the system's chromium.
# npm comes with this machine's Node.js; a plain Debian system has it as a package of its own.
command -v npm >/dev/null || scripts/setup.sh <(echo npm)
cmake --preset web >/dev/null
cmake --build --preset web
ctest --preset web -L web
