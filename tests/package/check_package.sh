#!/usr/bin/env bash
# Builds the Debian package from a release build tree, unpacks it into a temporary root and
# checks it as a desktop would see it: the files in their places, valid desktop entries whose
# command and icon are in the package, dependencies computed from the executables, and each
# entry's program starting from the unpacked root under a virtual X server, showing its window
# and ending cleanly when the window system asks it to quit.
# Usage: check_package.sh <build directory> <version>
set -uo pipefail

build=${1:?usage: check_package.sh <build directory> <version>}
version=${2:?usage: check_package.sh <build directory> <version>}
fail() { echo "check_package: FAIL: $*" >&2; exit 1; }

missing=()
for tool in cpack dpkg-deb dpkg-shlibdeps desktop-file-validate groff Xvfb xdotool xwd convert; do
    command -v "$tool" >/dev/null || missing+=("$tool")
done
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

root="$work/root"
dpkg-deb -x "$deb" "$root" || fail "dpkg-deb could not unpack the package"
for program in resonance resonance-apparatus unit-emulator; do
    [[ -x "$root/usr/bin/$program" ]] || fail "usr/bin/$program is missing or not executable"
    page="$root/usr/share/man/man1/$program.1.gz"
    [[ -f "$page" ]] || fail "usr/share/man/man1/$program.1.gz is missing"
    warnings=$(gzip -dc "$page" | groff -man -ww -z 2>&1)
    [[ $? -eq 0 && -z "$warnings" ]] || fail "manual page $program.1: $warnings"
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

for entry in resonance resonance-apparatus; do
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
    echo "$entry: entry valid, window ${WIDTH}x${HEIGHT} of class $class with $lit lit pixels, exit code 0"
done
