#!/usr/bin/env bash
# Starts the key probe in a window on a virtual X server, types real keys into it through XTEST,
# and checks the BIOS codes it reports, the colours it shows and its exit code when closed.
# Usage: window_smoke.sh <key_probe>
set -uo pipefail

probe=${1:?usage: window_smoke.sh <key_probe>}
fail() { echo "window_smoke: FAIL: $*" >&2; exit 1; }

missing=()
for tool in Xvfb xdotool xwd convert compare identify; do command -v "$tool" >/dev/null || missing+=("$tool"); done
[[ ${#missing[@]} -eq 0 ]] || fail "missing ${missing[*]}: install the packages of scripts/packages-test.txt (scripts/setup.sh scripts/packages-test.txt)"

# Without a display the program's graphics error path waits for one key from standard input;
# the end of input counts as that key, so nothing hangs.
for stdin in /dev/null closed; do
    if [[ $stdin == closed ]]; then
        out=$(env -u DISPLAY -u WAYLAND_DISPLAY SDL_AUDIODRIVER=dummy timeout 10 "$probe" 2>/dev/null <&-)
    else
        out=$(env -u DISPLAY -u WAYLAND_DISPLAY SDL_AUDIODRIVER=dummy timeout 10 "$probe" 2>/dev/null <"$stdin")
    fi
    rc=$?
    [[ $rc -eq 1 && "$out" == "no graphics"* ]] || fail "without a display and stdin $stdin: exit code $rc, output '$out'"
done
echo "no display: graphics error path ends on end of input"

source "$(dirname "$0")/../support/xvfb.sh"
probe_pid=""
start_session probe_pid
start_xvfb || fail "Xvfb did not start"
export SDL_AUDIODRIVER=dummy

# Starts the probe with the given arguments and waits for its window: sets probe_pid, window,
# X, Y, WIDTH, HEIGHT.
start_probe() {
    : >"$work/out"
    "$probe" "$@" >"$work/out" 2>"$work/err" &
    probe_pid=$!
    window=$(timeout 20 xdotool search --sync --onlyvisible --pid "$probe_pid" 2>/dev/null | head -n1)
    [[ -n "$window" ]] || fail "no window appeared; probe said: $(cat "$work/out" "$work/err")"
    for _ in $(seq 100); do grep -q '^mode ' "$work/out" && break; sleep 0.1; done
    grep -q '^mode ' "$work/out" || fail "probe did not reach its key loop: $(cat "$work/out" "$work/err")"
    eval "$(xdotool getwindowgeometry --shell "$window")"
    # Keys go to the window under the pointer when no window manager sets the focus.
    xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2))
    xdotool windowfocus "$window" 2>/dev/null
    sleep 0.3
}

# Colour of the screen at a point of the window, as #RRGGBB.
colour_at() { # x y in window pixels
    convert "$work/screen.png" -crop "1x1+$((X + $1))+$((Y + $2))" -depth 8 txt:- |
        grep -o '#[0-9A-Fa-f]\{6\}' | head -n1 | tr a-f A-F
}
screenshot() {
    xwd -root -silent >"$work/screen.xwd" || fail "xwd could not read the screen"
    convert "xwd:$work/screen.xwd" "$work/screen.png" || fail "convert could not read the screenshot"
}
# Each check is "x y #RRGGBB" in window pixels.
check_colours() {
    for check in "$@"; do
        read -r px py want <<<"$check"
        have=$(colour_at "$px" "$py")
        if [[ "$have" != "$want" ]]; then
            cp "$work/screen.png" "${TMPDIR:-/tmp}/window_smoke_screen.png"
            fail "pixel ($px,$py) of the window: expected $want, got ${have:-nothing} (screenshot kept in ${TMPDIR:-/tmp}/window_smoke_screen.png)"
        fi
    done
}

# VGA: keys, title, picture, the window's own keys, screenshots, and the end when the window
# system asks the program to quit. Screenshots go to the current directory.
mkdir "$work/shots" && cd "$work/shots" || fail "no directory for screenshots"
start_probe
grep -q '^mode 640x480$' "$work/out" || fail "probe is not in 640x480: $(cat "$work/out")"
title=$(xdotool getwindowname "$window")
[[ "$title" == "Изучение явления резонанса" ]] || fail "window title is '$title'"

keys=(Escape Return KP_Enter space ctrl+Left ctrl+Right F10 ctrl+F5 Home a shift+a)
expected=(011B 1C0D 1C0D 3920 7300 7400 4400 6200 4700 1E61 1E41)
xdotool key --delay 30 "${keys[@]}"
for _ in $(seq 100); do
    [[ $(grep -c '^[0-9A-F]\{4\}$' "$work/out") -ge ${#expected[@]} ]] && break
    sleep 0.1
done
mapfile -t got < <(grep '^[0-9A-F]\{4\}$' "$work/out")
[[ "${got[*]}" == "${expected[*]}" ]] || fail "keys ${keys[*]}: expected codes ${expected[*]}, got ${got[*]:-none}"
echo "keys: ${got[*]}"

# A white band over red, green, blue and yellow bars, scaled by a whole factor.
[[ $((WIDTH % 640)) -eq 0 && $((HEIGHT * 4)) -eq $((WIDTH * 3)) ]] || fail "window ${WIDTH}x${HEIGHT} is not a whole multiple of 640x480"
s=$((WIDTH / 640))
screenshot
check_colours "$((300 * s)) $((40 * s)) #FFFFFF" "$((80 * s)) $((300 * s)) #AA0000" "$((240 * s)) $((300 * s)) #00AA00" \
    "$((400 * s)) $((300 * s)) #0000AA" "$((560 * s)) $((300 * s)) #FFFF55" "$((80 * s)) $((HEIGHT - 1)) #AA0000" \
    "$((WIDTH - 1)) $((100 * s)) #FFFF55" "0 0 #FFFFFF"
echo "picture: as expected at scale $s"

# Full screen (Alt+Enter, F11) and mute (F12) are the window's own: the program sees only the
# 'b'. Full screen on and off again, with no window manager to resize the window, gives back the
# picture exactly where it was.
cp "$work/screen.png" "$work/before.png"
xdotool key --delay 100 alt+Return alt+Return F11 F11 F12 F12 b
for _ in $(seq 50); do grep -q '^3062$' "$work/out" && break; sleep 0.1; done
mapfile -t got < <(grep '^[0-9A-F]\{4\}$' "$work/out")
[[ "${got[*]}" == "${expected[*]} 3062" ]] || fail "after the window's own keys and b: got ${got[*]}"
echo "own keys: no codes"
for _ in $(seq 20); do
    screenshot
    differing=$(compare -metric AE "$work/before.png" "$work/screen.png" null: 2>&1)
    [[ "$differing" == 0 ]] && break
    sleep 0.1
done
if [[ "$differing" != 0 ]]; then
    cp "$work/screen.png" "${TMPDIR:-/tmp}/window_smoke_screen.png"
    fail "after full screen and back, $differing pixels differ from before (screenshot kept in ${TMPDIR:-/tmp}/window_smoke_screen.png)"
fi
echo "full screen and back: the same picture"

# PrintScreen and Ctrl+F12 write the screen to PNG files, the program sees only the 'c', and the
# title names the file for a while before it is the program's again.
xdotool key --delay 100 Print ctrl+F12 c
for _ in $(seq 50); do grep -q '^2E63$' "$work/out" && break; sleep 0.1; done
mapfile -t got < <(grep '^[0-9A-F]\{4\}$' "$work/out")
[[ "${got[*]}" == "${expected[*]} 3062 2E63" ]] || fail "after PrintScreen, Ctrl+F12 and c: got ${got[*]}"
title=$(xdotool getwindowname "$window")
[[ "$title" =~ ^resonance-[0-9]{8}-[0-9]{6}(-2)?\.png$ ]] || fail "window title after a screenshot is '$title'"
mapfile -t shots < <(ls "$work/shots")
[[ ${#shots[@]} -eq 2 && " ${shots[*]} " == *" $title "* ]] || fail "screenshots: ${shots[*]:-none}, title '$title'"
for shot in "${shots[@]}"; do
    info=$(identify -format '%w %h %[type]' "$work/shots/$shot") || fail "$shot is no picture"
    [[ "$info" == "640 480 Palette" ]] || fail "$shot is '$info', not a 640x480 indexed picture"
    for check in "300 40 #FFFFFF" "80 300 #AA0000" "560 300 #FFFF55"; do
        read -r px py want <<<"$check"
        have=$(convert "$work/shots/$shot" -crop "1x1+$px+$py" -depth 8 txt:- | grep -o '#[0-9A-Fa-f]\{6\}' | head -n1)
        [[ "$have" == "$want" ]] || fail "$shot: pixel ($px,$py) is ${have:-nothing}, not $want"
    done
done
for _ in $(seq 60); do
    title=$(xdotool getwindowname "$window")
    [[ "$title" == "Изучение явления резонанса" ]] && break
    sleep 0.1
done
[[ "$title" == "Изучение явления резонанса" ]] || fail "the title stays '$title' after a screenshot"
echo "screenshots: ${shots[*]}, no codes, title back"

# Closing the window (the window system's quit, here from SIGTERM) ends the program with code 0.
kill -TERM "$probe_pid"
wait "$probe_pid"
rc=$?
probe_pid=""
[[ $rc -eq 0 ]] || fail "probe ended with code $rc after quit; stderr: $(cat "$work/err")"
echo "quit: exit code 0"

# EGA 640x350 is stretched to 4:3: the same window, the bars reach its bottom edge.
start_probe ega
grep -q '^mode 640x350$' "$work/out" || fail "probe is not in 640x350: $(cat "$work/out")"
[[ $((WIDTH % 640)) -eq 0 && $((HEIGHT * 4)) -eq $((WIDTH * 3)) ]] || fail "EGA window ${WIDTH}x${HEIGHT} is not 4:3"
screenshot
check_colours "$((WIDTH / 2)) $((HEIGHT / 6 / 2)) #FFFFFF" "$((WIDTH / 8)) $((HEIGHT - 1)) #AA0000" \
    "$((WIDTH * 7 / 8)) $((HEIGHT - 1)) #FFFF55" "$((WIDTH * 3 / 8)) $((HEIGHT / 2)) #00AA00"
xdotool key q
wait "$probe_pid"
rc=$?
probe_pid=""
[[ $rc -eq 0 ]] || fail "probe ended with code $rc after its own exit key"
echo "EGA: stretched to ${WIDTH}x${HEIGHT}, exit code 0"
