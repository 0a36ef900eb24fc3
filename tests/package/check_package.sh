#!/usr/bin/env bash
# Builds the Debian package from a release build tree, unpacks it into a temporary root and
# checks it as a distribution and a desktop would see it: lintian's verdict, the files in their
# places, the machine-readable copyright, the changelog, the lab's BEGIN.CFG as a conffile, the
# software centre's entry, the icons at every size, valid desktop entries whose command and icon
# are in the package, dependencies computed from the executables, and each entry's program
# starting from the unpacked root under a virtual X server, showing its window with its icon and
# ending cleanly when the window system asks it to quit; every program's --version and --help,
# and manual pages that render every word as their source spells it.
# Usage: check_package.sh <build directory> <version>
set -uo pipefail

build=${1:?usage: check_package.sh <build directory> <version>}
version=${2:?usage: check_package.sh <build directory> <version>}
fail() { echo "check_package: FAIL: $*" >&2; exit 1; }

missing=()
for tool in cpack dpkg-deb dpkg-shlibdeps desktop-file-validate groff Xvfb xdotool xwd xprop convert identify \
            lintian appstreamcli; do
    command -v "$tool" >/dev/null || missing+=("$tool")
done
# Debian's own Python, which python3-debian extends, whatever python3 comes first on the path.
/usr/bin/python3 -c 'import debian.copyright' 2>/dev/null || missing+=(python3-debian)
[[ ${#missing[@]} -eq 0 ]] || fail "missing ${missing[*]}: install the packages of scripts/packages-test.txt (scripts/setup.sh scripts/packages-test.txt)"

source "$(dirname "$0")/../support/xvfb.sh"
program_pid=""
start_session program_pid

# The package is built beside, not in, the build tree, so that a package an administrator built
# there is left alone.
cpack --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 || fail "cpack failed: $(cat "$work/cpack.log")"
deb="$work/out/resonance_${version}_amd64.deb"
[[ -f "$deb" ]] || fail "no $(basename "$deb"); cpack made: $(ls "$work/out")"
echo "package: $(basename "$deb"), $(stat -c %s "$deb") bytes"

field() { dpkg-deb -f "$deb" "$1"; }
[[ "$(field Package)" == resonance && "$(field Version)" == "$version" && "$(field Architecture)" == amd64 ]] ||
    fail "control fields: $(dpkg-deb -f "$deb" Package Version Architecture)"
[[ "$(field Section)" == science ]] || fail "section is '$(field Section)'"
[[ "$(field Maintainer)" != *@* ]] || fail "the maintainer field holds an address: $(field Maintainer)"
# The executables link SDL; a dependency list that lacks it was not computed from them.
depends=$(field Depends)
[[ "$depends" == *libsdl2-2.0-0* && "$depends" == *libc6* ]] || fail "Depends is '$depends'"
echo "Depends: $depends"

# Lintian at its most demanding. The one thing it may find is what the default build leaves out
# on purpose: the maintainer's address (the Maintainer field and the changelog's trailer), which
# the lab that builds the package gives with -DRESONANCE_MAINTAINER.
findings=$(lintian -I -E --pedantic "$deb" 2>&1 | grep -v '^running with root privileges')
if [[ "$(field Maintainer)" != *\<* ]]; then
    findings=$(grep -v -E '^E: resonance: malformed-contact Maintainer |^W: resonance: syntax-error-in-debian-changelog "(badly formatted trailer line|found eof where expected more change data or trailer)" \[usr/share/doc/resonance/changelog.gz:[0-9]+\]$' <<<"$findings")
fi
[[ -z "$findings" ]] || fail "lintian: $findings"
echo "lintian: nothing but the default's missing maintainer address"

root="$work/root"
dpkg-deb -x "$deb" "$root" || fail "dpkg-deb could not unpack the package"
for program in resonance resonance-apparatus unit-emulator resonance-report; do
    [[ -x "$root/usr/bin/$program" ]] || fail "usr/bin/$program is missing or not executable"
    page="$root/usr/share/man/man1/$program.1.gz"
    [[ -f "$page" ]] || fail "usr/share/man/man1/$program.1.gz is missing"
    gzip -dc "$page" | grep -q -E '^\.TH [^ ]+ 1 "[0-9]{4}-[0-9]{2}-[0-9]{2}" ' || fail "manual page $program.1 has no date"
done
for page in "$root"/usr/share/man/man1/*.1.gz; do
    name=$(basename "$page" .gz)
    # Rendered as man renders it: UTF-8 in, a terminal out.
    warnings=$(gzip -dc "$page" | groff -man -ww -z -Kutf8 -Tutf8 2>&1)
    [[ $? -eq 0 && -z "$warnings" ]] || fail "manual page $name: $warnings"
    # No words run together by a macro that joins its arguments.
    words=$(/usr/bin/python3 "$(dirname "$0")/check_man_words.py" "$page") || fail "manual page $name: $words"
done
echo "manual pages: $(ls "$root"/usr/share/man/man1 | tr '\n' ' ')rendered, every word as in the source"

# Every program tells its version and its options, without a display, and its manual page lists
# both options. The help names the languages the build has: Russian, then one a catalogue.
languages="ru (по умолчанию)"
for catalogue in "$(dirname "$0")"/../../po/*.po; do languages+=", $(basename "$catalogue" .po)"; done
for program in resonance resonance-apparatus unit-emulator resonance-report; do
    said=$(env -u DISPLAY "$root/usr/bin/$program" --version 2>&1)
    rc=$?
    [[ $rc -eq 0 && "$said" =~ ^"$program $version"( \(commit [0-9a-f]+(-modified)?\))?$ ]] ||
        fail "$program --version: exit code $rc, '$said'"
    help=$(env -u DISPLAY "$root/usr/bin/$program" --help 2>&1)
    rc=$?
    [[ $rc -eq 0 && "$help" == *--version* && "$help" == *--help* && "$help" == *"$languages"* ]] ||
        fail "$program --help: exit code $rc, '$help'"
    [[ "$(env -u DISPLAY "$root/usr/bin/$program" --help --lang=en 2>&1)" == Usage:* ]] || fail "$program --help --lang=en is not English"
    env -u DISPLAY "$root/usr/bin/$program" --no-such-option >/dev/null 2>&1
    rc=$?
    [[ $rc -eq 2 ]] || fail "$program --no-such-option: exit code $rc"
    for option in version help; do
        gzip -dc "$root/usr/share/man/man1/$program.1.gz" | grep -q -F -- "\\-\\-$option" ||
            fail "manual page $program.1 does not list --$option"
    done
    echo "$program: $said; --help lists the options and the languages $languages"
done

# The documents, compressed as Debian keeps them.
doc="$root/usr/share/doc/resonance"
[[ -f "$doc/README.md.gz" && ! -e "$doc/README.md" ]] || fail "usr/share/doc/resonance holds no README.md.gz"
[[ "$(gzip -dc "$doc/changelog.gz" | head -n1)" == "resonance ($version) "* ]] || fail "changelog.gz does not start with version $version"
# The copyright file parses as the machine-readable format, names a licence text for every licence
# it uses, and carries the Hershey fonts' licence word for word from their package.
/usr/bin/python3 - "$doc/copyright" /usr/share/doc/hershey-fonts-data/copyright <<'PYTHON' || fail "usr/share/doc/resonance/copyright does not hold"
import logging
import sys
from debian import copyright

# Their file gives the format's address with http; the parser mends that and says so.
logging.disable(logging.WARNING)

ours = copyright.Copyright(open(sys.argv[1], encoding="utf-8"), strict=True)
texts = {p.license.synopsis: p.license.text for p in ours.all_license_paragraphs()}
used = {name.strip() for p in ours.all_files_paragraphs() for name in p.license.synopsis.split(" and ")}
assert used == {"GPL-3+", "public-domain", "hershey-license"}, used
assert all(texts.get(name) for name in used), sorted(texts)
fonts = [p for p in ours.all_files_paragraphs() if p.files == ("generated/font_data.*",)]
assert fonts, "no paragraph for the font data"
theirs = copyright.Copyright(open(sys.argv[2], encoding="utf-8"))
jhf = [p for p in theirs.all_files_paragraphs() if p.files == ("hershey-fonts/*.jhf",)][0]
assert texts["hershey-license"] == jhf.license.text, "the Hershey licence differs from its package's"
assert fonts[0].copyright == jhf.copyright, "the Hershey fonts' copyright differs from its package's"
PYTHON
echo "copyright: machine-readable, the font data's licences carried over"

# The lab's BEGIN.CFG: a conffile, every value commented out.
conffiles=$(dpkg-deb --info "$deb" conffiles 2>/dev/null)
[[ "$conffiles" == "/etc/resonance/BEGIN.CFG" ]] || fail "conffiles: '$conffiles'"
[[ -f "$root/etc/resonance/BEGIN.CFG" ]] || fail "etc/resonance/BEGIN.CFG is missing"
if grep -v -E '^(//|$)' "$root/etc/resonance/BEGIN.CFG" >/dev/null; then
    fail "etc/resonance/BEGIN.CFG sets a value: $(grep -v -E '^(//|$)' "$root/etc/resonance/BEGIN.CFG")"
fi

# The software centre's entry: valid, and launching the three entries of the package.
metainfo=("$root"/usr/share/metainfo/*.metainfo.xml)
[[ ${#metainfo[@]} -eq 1 && -f "${metainfo[0]}" ]] || fail "usr/share/metainfo holds ${#metainfo[@]} entries"
report=$(appstreamcli validate --pedantic --no-net "${metainfo[0]}" 2>&1) || fail "appstreamcli validate: $report"
for entry in resonance resonance-apparatus resonance-sound-card; do
    grep -q "<launchable type=\"desktop-id\">$entry.desktop</launchable>" "${metainfo[0]}" ||
        fail "$(basename "${metainfo[0]}") does not launch $entry.desktop"
done
echo "metainfo: $(basename "${metainfo[0]}") valid: $(tail -n1 <<<"$report")"

# The icon at every size the desktops look up, drawn at that size.
for size in 16 24 32 48 64 128 256; do
    png="$root/usr/share/icons/hicolor/${size}x${size}/apps/resonance.png"
    [[ -f "$png" ]] || fail "usr/share/icons/hicolor/${size}x${size}/apps/resonance.png is missing"
    [[ "$(identify -format '%m %wx%h' "$png")" == "PNG ${size}x${size}" ]] || fail "the ${size}x${size} icon is $(identify "$png")"
done
icons="$root/usr/share/icons/hicolor/scalable/apps"
# The fonts are compiled in: no executable names a font file of the build machine.
for program in resonance resonance-apparatus; do
    if grep -q -a -E '/usr/share/(consolefonts|hershey-fonts)' "$root/usr/bin/$program"; then
        fail "usr/bin/$program names a font file; the fonts must be built in"
    fi
done

start_xvfb || fail "Xvfb did not start"
export SDL_AUDIODRIVER=dummy

# desktop_value FILE KEY: the value of an unlocalised key.
desktop_value() { sed -n "s/^$2=//p" "$1" | head -n1; }

for entry in resonance resonance-apparatus resonance-sound-card; do
    desktop="$root/usr/share/applications/$entry.desktop"
    [[ -f "$desktop" ]] || fail "usr/share/applications/$entry.desktop is missing"
    report=$(desktop-file-validate "$desktop" 2>&1)
    rc=$?
    # Hints are advice (two main categories); errors and warnings are faults.
    if [[ $rc -ne 0 ]] || grep -q -E ': (error|warning):' <<<"$report"; then
        fail "desktop-file-validate $entry.desktop: $report"
    fi
    for key in 'Name' 'Name\[ru\]' 'Comment' 'Comment\[ru\]'; do
        [[ -n "$(desktop_value "$desktop" "$key")" ]] || fail "$entry.desktop has no $key"
    done
    [[ "$(desktop_value "$desktop" Categories)" == Education\;Science\;* ]] || fail "$entry.desktop: categories $(desktop_value "$desktop" Categories)"
    icon=$(desktop_value "$desktop" Icon)
    [[ -f "$icons/$icon.svg" ]] || fail "$entry.desktop: icon '$icon' is not in usr/share/icons/hicolor/scalable/apps"
    command=$(desktop_value "$desktop" Exec)
    command=${command%% *}  # the program, without its options
    [[ -x "$root/usr/bin/$command" ]] || fail "$entry.desktop: Exec '$command' is not in usr/bin"
    class=$(desktop_value "$desktop" StartupWMClass)

    # The desktop starts the command in the home directory: here an empty one.
    mkdir -p "$work/home-$entry"
    (cd "$work/home-$entry" && exec "$root/usr/bin/$command" >"$work/$entry.out" 2>"$work/$entry.err") &
    program_pid=$!
    # The window is found by the class that the entry names, so docks match it to the entry.
    window=$(timeout 20 xdotool search --sync --onlyvisible --classname "$class" 2>/dev/null | head -n1)
    [[ -n "$window" ]] || fail "$command: no window of class '$class' appeared; it said: $(cat "$work/$entry.out" "$work/$entry.err")"
    [[ "$(xdotool getwindowpid "$window")" == "$program_pid" ]] || fail "$command: the window of class '$class' is not the program's"
    title=$(xdotool getwindowname "$window")
    [[ "$title" == "Изучение явления резонанса" ]] || fail "$command: window title '$title'"
    # The task bar's icon: the window carries the program's icon, 64 pixels square.
    window_icon=$(xprop -id "$window" _NET_WM_ICON 2>&1 | head -n1)
    [[ "$window_icon" == *"Icon (64 x 64):" ]] || fail "$command: window icon '$window_icon'"
    eval "$(xdotool getwindowgeometry --shell "$window")"
    # The greeting draws its text at once; wait for it to be presented.
    lit=0
    for _ in $(seq 50); do
        xwd -root -silent >"$work/screen.xwd" || fail "xwd could not read the screen"
        lit=$(convert "xwd:$work/screen.xwd" -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage -colorspace gray \
              -threshold 10% -format '%[fx:int(mean*w*h+0.5)]' info:) || fail "convert could not read the screenshot"
        [[ "$lit" -gt 0 ]] && break
        sleep 0.1
    done
    if [[ "$lit" -eq 0 ]]; then
        convert "xwd:$work/screen.xwd" "${TMPDIR:-/tmp}/check_package_screen.png"
        fail "$command: the window stays black (screenshot kept in ${TMPDIR:-/tmp}/check_package_screen.png)"
    fi
    # Closing the window (the window system's quit, here from SIGTERM) ends it with code 0.
    kill -TERM "$program_pid"
    wait "$program_pid"
    rc=$?
    program_pid=""
    [[ $rc -eq 0 ]] || fail "$command ended with code $rc after quit; stderr: $(cat "$work/$entry.err")"
    echo "$entry: entry valid, window ${WIDTH}x${HEIGHT} of class $class with its icon and $lit lit pixels, exit code 0"
done

# In English the window's title is English from the first picture on.
mkdir -p "$work/home-en"
(cd "$work/home-en" && exec "$root/usr/bin/resonance" --lang=en >"$work/en.out" 2>"$work/en.err") &
program_pid=$!
window=$(timeout 20 xdotool search --sync --onlyvisible --classname resonance 2>/dev/null | head -n1)
[[ -n "$window" ]] || fail "resonance --lang=en: no window appeared; it said: $(cat "$work/en.out" "$work/en.err")"
title=$(xdotool getwindowname "$window")
[[ "$title" == "Resonance in AC circuits" ]] || fail "resonance --lang=en: window title '$title'"
kill -TERM "$program_pid"
wait "$program_pid"
program_pid=""
echo "English: window title '$title'"
