#!/usr/bin/env bash
# The apparatus build against the unit emulator through a real pseudo-terminal on the real
# clock: the program runs in a window on a virtual X server, ENTER is typed into it until it
# reaches the main menu, and the emulator's log shows the handshake and the inquiry it received.
# Then, as on a lab bench: a measurement; the unit's program stopped and started again (a new
# pseudo-terminal behind the same link, as a re-plugged cable), and the next measurement from the
# same main menu reaches the new unit; a second copy of the program started in the same folder
# finds the port busy and says so.
# Usage: apparatus_link.sh <resonance-apparatus> <unit-emulator>
set -uo pipefail

program=${1:?usage: apparatus_link.sh <resonance-apparatus> <unit-emulator>}
emulator=${2:?usage: apparatus_link.sh <resonance-apparatus> <unit-emulator>}
fail() {
    echo "apparatus_link: FAIL: $*" >&2
    for log in unit.log unit-2.log program.err second.err; do
        [[ -f "$work/$log" ]] && { echo "--- $log" >&2; head -c 2000 "$work/$log" >&2; }
    done
    exit 1
}

for tool in Xvfb xdotool; do
    command -v "$tool" >/dev/null || { echo "apparatus_link: $tool missing, skipped"; exit 77; }
done

source "$(dirname "$0")/../support/xvfb.sh"
program_pid=""
second_pid=""
emulator_pid=""
start_session program_pid second_pid emulator_pid

# start_emulator LOG: the unit on a new pseudo-terminal, reached through the same link.
start_emulator() {
    # Each start its own output, so that the path read is the new terminal's.
    "$emulator" --baud 57600 --link "$work/unit-port" --log "$work/$1" >"$work/$1.out" 2>"$work/$1.err" &
    emulator_pid=$!
    for _ in $(seq 50); do [[ -s "$work/$1.out" && -L "$work/unit-port" ]] && break; sleep 0.1; done
    pty=$(head -n1 "$work/$1.out")
    [[ "$pty" == /* && -L "$work/unit-port" ]] || fail "the emulator gave no pseudo-terminal: $(cat "$work/$1.err")"
}

start_emulator unit.log
printf '// the unit emulator\n%s\n// baud rate\n57600\n// 0 apparatus, 1 simulation\n0\n' "$work/unit-port" >"$work/BEGIN.CFG"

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

# measure LOG: ENTER from the main menu (Experiment, the circuit kind, the frequency) until the
# unit behind LOG has sent a block, then the plot's time and ENTER to keep it: back in the menu.
measure() {
    measured() { grep -q '^block' "$work/$1"; }
    enter_until "$program_pid" measured "$1" || return 1
    sleep 3
    xdotool key Return
    sleep 1
}
measure unit.log || fail "no measurement from the main menu"

# The unit's program stops (its pseudo-terminal goes) and starts again on a new one.
stop_process "$emulator_pid"
wait "$emulator_pid" 2>/dev/null
emulator_pid=""
start_emulator unit-2.log
measure unit-2.log || fail "the unit started again was not measured"
grep -q '^handshake' "$work/unit-2.log" || fail "the unit started again was not greeted"
# From the same main menu: BEGIN.CFG was read once, at the only link start.
starts=$(grep -c 'BEGIN.CFG' "$work/program.err")
[[ "$starts" -eq 1 ]] || fail "$starts link starts; the program left the main menu"
echo "apparatus_link: the unit started again on $pty measured from the same main menu"

# A second copy in the same folder, while the first holds the port.
(cd "$work" && exec "$program" >"$work/second.out" 2>"$work/second.err") &
second_pid=$!
focus_window "$second_pid" || fail "the second copy showed no window: $(cat "$work/second.err")"
busy="resonance-apparatus: порт $work/unit-port занят другой программой"
refused() { grep -q -F "$busy" "$work/second.err"; }
enter_until "$second_pid" refused || fail "the second copy did not say the port is busy: $(cat "$work/second.err")"
kill -0 "$program_pid" 2>/dev/null || fail "the first copy ended"
echo "apparatus_link: the second copy said: ${busy#resonance-apparatus: }"
exit 0
