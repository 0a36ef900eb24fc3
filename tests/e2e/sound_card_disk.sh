#!/usr/bin/env bash
# The apparatus build with the sound card as the unit, in a window on a virtual X server, its
# line input SDL's disk audio driver reading a file made here: a 200 Hz generator sine on the
# left, the response of a series circuit on the right. ENTER is typed until the capture opens,
# then one experiment is measured, processed automatically and recorded; the autosave must hold
# the circuit's ratio and phase.
# Usage: sound_card_disk.sh <resonance-apparatus>
set -uo pipefail

program=${1:?usage: sound_card_disk.sh <resonance-apparatus>}
fail() { echo "sound_card_disk: FAIL: $*" >&2; exit 1; }

for tool in Xvfb xdotool python3; do
    command -v "$tool" >/dev/null || { echo "sound_card_disk: $tool missing, skipped"; exit 77; }
done

source "$(dirname "$0")/../support/xvfb.sh"
program_pid=""
start_session program_pid

# Circuit 0 of the model (R 150 ohm, L 1 H, C 0.47 uF), input 2 across the capacitor, at 200 Hz:
# one period is 240 frames, so a file of whole periods is the steady state. The expected ratio
# and phase (degrees, negative: input 2 lags) go to expected.txt.
python3 - "$work" <<'PY' || fail "could not write the capture file"
import array, cmath, math, sys
work = sys.argv[1]
f, rate, seconds = 200.0, 48000, 90
w = 2 * math.pi * f
zc = 1 / (1j * w * 0.47e-6)
h = zc / (150 + 1j * w * 1.0 + zc)
period = [0.0] * 480
for k in range(240):
    t = w * k / rate
    period[2 * k] = 0.2 * math.sin(t)
    period[2 * k + 1] = 0.2 * abs(h) * math.sin(t + cmath.phase(h))
block = array.array('f', period * 200)  # one second
with open(work + "/in.raw", "wb") as out:
    for _ in range(seconds):
        block.tofile(out)
with open(work + "/expected.txt", "w") as out:
    out.write("%.6f %.4f\n" % (abs(h), math.degrees(cmath.phase(h))))
PY

start_xvfb || fail "Xvfb did not start"
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILEIN="$work/in.raw" SDL_DISKAUDIOFILE="$work/out.raw"

(cd "$work" && exec "$program" --sound-card >"$work/program.out" 2>"$work/program.err") &
program_pid=$!
focus_window "$program_pid" || fail "no window appeared: $(cat "$work/program.err")"

# The opening screens take ENTER at their own moments; the link start opens the capture, which
# opens the file.
capturing() { ls -l "/proc/$program_pid/fd" 2>/dev/null | grep -q "$work/in.raw"; }
enter_until "$program_pid" capturing || case $? in
    2) fail "the program ended early: $(cat "$work/program.err")" ;;
    *) fail "the capture did not open within a minute" ;;
esac

# The notice of an uncalibrated card goes by itself; then the main menu: Experiment, the kind,
# the frequency (200 Hz), the plot, keep; Processing, automatic, its help, the results panel.
sleep 4
press() { xdotool key "$1"; sleep "${2:-1}"; }
press Return
press Return
press Return 4
press Return
press Down
press Return
press Return
press Return
press Return 2

[[ -f "$work/autosave.dat" ]] || fail "nothing was recorded: $(ls "$work") $(cat "$work/program.err")"
read -r want_ratio want_phase <"$work/expected.txt"
row=$(grep -v '^//' "$work/autosave.dat" | awk -F'\t' 'NF >= 4 { print; exit }')
[[ -n "$row" ]] || fail "no result row in autosave.dat: $(cat "$work/autosave.dat")"
python3 - "$row" "$want_ratio" "$want_phase" <<'PY' || fail "recorded: $row, expected ratio $want_ratio phase $want_phase"
import sys
fields = sys.argv[1].split("\t")
frequency, ratio, phase = (float(v) for v in fields[-3:])
want_ratio, want_phase = float(sys.argv[2]), float(sys.argv[3])
# The automatic fit itself errs by up to about 2 degrees, depending on where the record starts.
ok = abs(frequency - 200) < 0.5 and abs(ratio / want_ratio - 1) < 0.005 and abs(phase - want_phase) < 2.5
print("sound_card_disk: recorded %.2f Hz, ratio %.4f (exact %.4f), phase %.2f (exact %.2f)"
      % (frequency, ratio, want_ratio, phase, want_phase))
sys.exit(0 if ok else 1)
PY
