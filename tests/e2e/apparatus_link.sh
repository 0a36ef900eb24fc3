#!/usr/bin/env bash
# The apparatus build against the unit emulator through a real pseudo-terminal on the real
# clock: the program runs in a window on a virtual X server, ENTER is typed into it until it
# reaches the main menu, and the emulator's log shows the handshake and the inquiry it received.
# Usage: apparatus_link.sh <resonance-apparatus> <unit-emulator>
set -uo pipefail

program=${1:?usage: apparatus_link.sh <resonance-apparatus> <unit-emulator>}
emulator=${2:?usage: apparatus_link.sh <resonance-apparatus> <unit-emulator>}
fail() { echo "apparatus_link: FAIL: $*" >&2; [[ -f "$work/unit.log" ]] && head -c 2000 "$work/unit.log" >&2; exit 1; }

for tool in Xvfb xdotool; do
    command -v "$tool" >/dev/null || { echo "apparatus_link: $tool missing, skipped"; exit 77; }
done

source "$(dirname "$0")/../support/xvfb.sh"
program_pid=""
emulator_pid=""
start_session program_pid emulator_pid

"$emulator" --baud 57600 --log "$work/unit.log" >"$work/emulator.out" 2>"$work/emulator.err" &
emulator_pid=$!
for _ in $(seq 50); do [[ -s "$work/emulator.out" ]] && break; sleep 0.1; done
pty=$(head -n1 "$work/emulator.out")
[[ "$pty" == /* ]] || fail "the emulator gave no pseudo-terminal: $(cat "$work/emulator.err")"
printf '// the unit emulator\n%s\n// baud rate\n57600\n// 0 apparatus, 1 simulation\n0\n' "$pty" >"$work/BEGIN.CFG"

start_xvfb || fail "Xvfb did not start"
export SDL_AUDIODRIVER=dummy

(cd "$work" && exec "$program" >"$work/program.out" 2>"$work/program.err") &
program_pid=$!
focus_window "$program_pid" || fail "no window appeared: $(cat "$work/program.err")"

# Keep typing ENTER through the opening screens until the link is up.
linked() { grep -q '^handshake' "$work/unit.log" && grep -q '^inquiry' "$work/unit.log"; }
enter_until "$program_pid" linked || case $? in
    2) fail "the program ended early: $(cat "$work/program.err")" ;;
    *) fail "no handshake within a minute" ;;
esac

# The first bytes on the line are the reset command and the synchronisation packet.
# The pseudo-terminal hands them over in chunks of any size, so join the chunks first.
first=$(grep '^rx' "$work/unit.log" | sed 's/^rx //' | tr '\n' ' ' | tr -s ' ')
[[ "$first" == "52 00 00 00 55 AA 00 00 00"* ]] || fail "first bytes received: ${first:0:60}"
echo "apparatus_link: the program linked with the emulator on $pty"
exit 0
