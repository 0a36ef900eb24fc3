#!/usr/bin/env bash
# Makes the README's pictures in docs/screens/ again: the main screens in Russian, English and
# Ukrainian from the language walk of the tests (LanguageScenario, which leaves them with
# RESONANCE_TEST_SHOTS), a report page and plot in English from a simulated session, and the web
# page in English when its build and its tests' browser are there.
#   scripts/readme-pictures.sh [BUILD] [WEB_BUILD]     (default build/ and build-web/)
# BUILD holds the tests and the report tool (cmake --preset release && cmake --build --preset
# release); WEB_BUILD the page (cmake --preset web && cmake --build --preset web, then npm ci in
# tests/web). pdftoppm (poppler-utils) renders the report's page.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
web=${2:-build-web}
out=docs/screens
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"

# The screens a reader would rather see than read about, by the walk's names.
screens="01-main-menu 03-frequency 06-form 12-fitted-values 14-table 16-graphs 18-save-dialog"
RESONANCE_TEST_SHOTS="$work/shots" "$build/tests/shell_tests" --gtest_filter='LanguageScenario.*' >"$work/walk.log" ||
    { cat "$work/walk.log"; exit 1; }
for language in ru en uk; do
    for screen in $screens; do
        cp "$work/shots/$language-$screen.png" "$out/$language-$screen.png"
    done
done

# A report of three simulated chains: its first page and the amplitude plot.
"$build/simulate-session" 3 12 "$work/session.dat" >/dev/null
"$build/resonance-report" --lang=en -o "$work" "$work/session.dat" >/dev/null
cp "$work/session-amplitude.png" "$out/en-report-amplitude.png"
if command -v pdftoppm >/dev/null; then
    pdftoppm -png -r 60 -f 1 -l 1 -singlefile "$work/session.pdf" "$out/en-report-page"
else
    echo "pdftoppm (poppler-utils) is missing: the report's page is left as it was" >&2
fi

# The page in English, as a browser shows it.
if [[ -f "$web/web/index.html" && -d tests/web/node_modules ]]; then
    node scripts/page-picture.mjs "$web/web" en "$out/en-page.png"
else
    echo "no page build in $web or no tests/web/node_modules: the page's picture is left as it was" >&2
fi
ls -l "$out"
