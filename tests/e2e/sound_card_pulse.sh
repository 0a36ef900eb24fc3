#!/usr/bin/env bash
# The apparatus build with the sound card as the unit on a real sound server: PulseAudio started
# here as a user daemon with its own runtime folder, a null sink that the program plays into, a
# pipe source as the card's stereo line input and a mono one. The circuit-in-the-loop program of
# the test kit reads the sink's monitor and feeds the pipe source with a cheap card's faults and
# the exact response of a series circuit or of a parallel tank on the known resistance.
#
# A student's session, typed into the window on a virtual X server: the mono default refused and
# the stereo one taken without a restart, the calibration, series and parallel readings across
# 50-450 Hz processed and recorded, the source removed between readings and in the middle of one
# (the unplugged card's notice, nothing kept), a loop 300 ms slower measured by a new calibration
# and readings still right, a path slower than calibrated refused, and a named device. Every
# recorded value is checked against the circuit's truth; the table is printed.
# Usage: sound_card_pulse.sh <resonance-apparatus> <circuit_loop>
set -uo pipefail

program=${1:?usage: sound_card_pulse.sh <resonance-apparatus> <circuit_loop>}
loop=${2:?usage: sound_card_pulse.sh <resonance-apparatus> <circuit_loop>}
# A failure leaves the screen as sound_card_pulse.png in the current folder (the build's test
# folder under ctest).
fail() {
    echo "sound_card_pulse: FAIL: $*" >&2
    [[ -n "${DISPLAY:-}" ]] && command -v convert >/dev/null &&
        xwd -root -silent 2>/dev/null | convert xwd:- -crop 1280x1000+0+0 sound_card_pulse.png 2>/dev/null &&
        echo "sound_card_pulse: the screen: $PWD/sound_card_pulse.png" >&2
    echo "--- the loop's status: $(cat "$work/status" 2>/dev/null); program's standard error:" >&2
    cat "$work/program.err" >&2 2>/dev/null
    # SOUND_CARD_PULSE_KEEP=1 keeps the work folder (the sound server's log, the calibration, the
    # results) as sound_card_pulse.work.
    [[ -n "${SOUND_CARD_PULSE_KEEP:-}" ]] && rm -rf sound_card_pulse.work && cp -r "$work" sound_card_pulse.work
    exit 1
}
skip() { echo "sound_card_pulse: $*, skipped"; exit 77; }

for tool in pulseaudio pactl parec Xvfb xdotool python3; do
    command -v "$tool" >/dev/null || skip "$tool missing"
done

source "$(dirname "$0")/../support/xvfb.sh"
program_pid="" loop_pid="" parec_pid="" pulse_pid=""
start_session program_pid loop_pid parec_pid pulse_pid

# The sound server's folders: its socket in a runtime folder of its own, its state in a home of
# its own, so that nothing of the machine's own sound server (if any) takes part.
export XDG_RUNTIME_DIR="$work/run" HOME="$work/home" PULSE_SERVER="unix:$work/run/pulse/native"
mkdir -m 700 "$work/run" && mkdir "$work/home" "$work/lab" || fail "no work folders"
printf 'load-module module-native-protocol-unix\n' >"$work/server.pa"
pulseaudio -n -F "$work/server.pa" --daemonize=no --exit-idle-time=-1 --log-target=stderr \
    >"$work/pulse.log" 2>&1 &
pulse_pid=$!
for _ in $(seq 100); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
pactl info >/dev/null 2>&1 || skip "PulseAudio cannot start here: $(tail -n 3 "$work/pulse.log" | tr '\n' ' ')"

float="format=float32le rate=48000"
pactl load-module module-null-sink sink_name=lab_out "sink_properties=device.description=LabOut" $float channels=2 \
    >/dev/null || fail "no null sink"
load_input() {
    in_module=$(pactl load-module module-pipe-source source_name=lab_in "source_properties=device.description=LabIn" \
        "file=$work/run/in.fifo" $float channels=2) || fail "no stereo pipe source"
}
load_input
mono_module=$(pactl load-module module-pipe-source source_name=lab_mono "source_properties=device.description=LabMono" \
    "file=$work/run/mono.fifo" $float channels=1) || fail "no mono pipe source"
# Another device's input, as a PC has a microphone: where the sound server moves a capture whose
# own source went away (rather than to the sink's monitor, which would carry the generator).
pactl load-module module-pipe-source source_name=lab_spare "source_properties=device.description=LabSpare" \
    "file=$work/run/spare.fifo" $float channels=2 >/dev/null || fail "no spare pipe source"
pactl set-default-sink lab_out
pactl set-default-source lab_mono

control() { printf '%s\n' "$@" >"$work/control.new" && mv "$work/control.new" "$work/control"; }
control "wiring calibrate"
exec 4< <(exec parec -d lab_out.monitor --raw --format=float32le --rate=48000 --channels=2 --latency-msec=10)
parec_pid=$!
"$loop" --control "$work/control" --pipe "$work/run/in.fifo" --spare "$work/run/spare.fifo" --status "$work/status" \
    <&4 2>"$work/loop.err" &
loop_pid=$!
exec 4<&-

# What the loop hears: the generator's frequency, and how many plots' tone sequences have ended.
heard() { awk '{ print $1 }' "$work/status" 2>/dev/null; }
plots() { awk '{ print $2 + 0 }' "$work/status" 2>/dev/null || echo 0; }
quiet() { [[ "$(awk '{ print $3 }' "$work/status" 2>/dev/null)" == 1 ]]; }
notices() { if [[ -f "$work/program.err" ]]; then wc -l <"$work/program.err"; else echo 0; fi; }
rows() { grep -v '^//' "$work/lab/autosave.dat" 2>/dev/null | awk -F'\t' 'NF >= 4' | wc -l; }
# wait_for SECONDS COMMAND...: true once the command succeeds, false after the time.
wait_for() {
    local tenths=$(($1 * 10))
    shift
    for _ in $(seq "$tenths"); do
        "$@" && return 0
        kill -0 "$program_pid" 2>/dev/null || fail "the program ended: $(cat "$work/program.err")"
        sleep 0.1
    done
    return 1
}
near() { python3 -c "import sys; sys.exit(0 if abs(float('${1:-0}' or 0) - $2) < 0.6 else 1)"; }
press() { xdotool key "$1"; sleep "${2:-0.8}"; }

start_xvfb || fail "Xvfb did not start"
export SDL_AUDIODRIVER=pulseaudio
start_program() {
    (cd "$work/lab" && exec "$program" "$@" >>"$work/program.out" 2>>"$work/program.err") &
    program_pid=$!
    focus_window "$program_pid" || fail "no window appeared"
}
stop_program() {
    stop_process "$program_pid"
    program_pid=""
}

# 1. The default input is mono: the link start refuses it and says why. The student makes the
# stereo line input the default; the next pass through the title screen opens it.
start_program --sound-card
# enter_until_quickly CONDITION...: ENTER until the condition holds, looked at every 50 ms, so
# that no ENTER lands on the screen after the one the condition follows.
enter_until_quickly() {
    for _ in $(seq 120); do
        xdotool key Return
        for _ in $(seq 10); do
            "$@" && return 0
            sleep 0.05
        done
        kill -0 "$program_pid" 2>/dev/null || return 2
    done
    return 1
}
refused() { grep -q 'моно' "$work/program.err"; }
enter_until_quickly refused || fail "the mono input was not refused"
pactl set-default-source lab_in
# The program records from the stereo input (the loop's own stream records from the monitor).
capturing() {
    local source
    source=$(pactl list short sources | awk '$2 == "lab_in" { print $1 }')
    [[ -n "$source" ]] && pactl list short source-outputs | awk -v s="$source" '$2 == s' | grep -q .
}
enter_until_quickly capturing || fail "the stereo default was not opened without a restart"
sleep 4  # the uncalibrated card's notice goes by itself
# A source that gives no frames at all (the mono pipe without a writer) is no place for a moved
# stream: SDL cannot close a capture that waits for frames. A PC's other inputs are clocked.
pactl unload-module "$mono_module"

# The frequency screen starts at the last frequency kept; the steps are 2 Hz.
frequency=200
to_frequency() {
    local steps=$((($1 - frequency) / 2)) key=Right
    ((steps < 0)) && steps=$((-steps)) key=Left
    ((steps > 0)) && xdotool key --repeat "$steps" --delay 40 "$key"
    frequency=$1
    at_frequency() { near "$(heard)" "$frequency"; }
    wait_for 15 at_frequency || fail "the generator did not reach $1 Hz"
}
# From the main menu (Experiment highlighted) to the frequency screen, switching the kind or not.
open_frequency_screen() {
    press Return
    [[ "${1:-}" == switch ]] && press space 0.5
    press Return 1
}
# calibrate LABEL [CONTROL...]: both inputs on the generator, with the loop's further settings.
calibrate() {
    control "wiring calibrate" "${@:2}"
    press F2 1
    press Return
    # The sweep passes 200 Hz in a moment; the reference holds it until the student types.
    sweeping() { ! near "$(heard)" 200; }
    wait_for 10 sweeping || fail "the calibration did not start"
    held=0
    holding200() {
        if near "$(heard)" 200; then held=$((held + 1)); else held=0; fi
        ((held >= 20))
    }
    wait_for 120 holding200 || fail "the calibration did not ask for the reference at 200 Hz"
    rm -f "$work/lab/soundcard.cal"
    sleep 0.5
    xdotool type --delay 80 "0,5"
    press Return 1
    wait_for 10 test -s "$work/lab/soundcard.cal" || fail "no calibration file"
    press Return 1
    echo "sound_card_pulse: calibrated ($1), $(grep -h '^latency-ms' "$work/lab/soundcard.cal"), $(grep -h '^device' "$work/lab/soundcard.cal")"
}
# On the frequency screen: measures; true when the plot was drawn (the prompt waits).
measure() {
    local before_plots before_notices
    # The tones of the frequency screen's steps make a sequence of their own.
    wait_for 10 quiet || fail "the speaker does not fall quiet"
    before_plots=$(plots) before_notices=$(notices)
    press Return 0.2
    plotted() { (($(plots) > before_plots)); }
    noticed() { (($(notices) > before_notices)); }
    plotted_or_noticed() { plotted || noticed; }
    wait_for 30 plotted_or_noticed || fail "neither a plot nor a notice after a reading at $frequency Hz"
    sleep 0.5
    plotted
}
# After the plot: keep, process automatically, record under the chain the key says (none for
# the first result); back at the main menu with Experiment highlighted.
keep_and_record() {
    local before_plots before_rows
    press Return 1
    before_plots=$(plots) before_rows=$(rows)
    press Down 0.5
    press Return 0.2
    processed() { (($(plots) > before_plots)); }
    wait_for 30 processed || fail "the processing screen did not plot the signals"
    sleep 0.5
    press Return 1
    press Return 1
    press Return 1
    [[ -n "${1:-}" ]] && press "$1" 1
    recorded() { (($(rows) > before_rows)); }
    wait_for 10 recorded || fail "the result at $frequency Hz was not recorded"
    press Return 1  # the panel that names the chain
    press Up 0.5
}
# A reading that must end in the notice (the line on the standard error stream), nothing kept.
expect_notice() {
    local before_rows before_notices
    before_rows=$(rows) before_notices=$(notices)
    measure && fail "a reading at $frequency Hz was plotted where the notice '$1' was due"
    wait_for 5 grep -q "$1" "$work/program.err" || fail "no notice '$1': $(tail -n 1 "$work/program.err")"
    press Return 1  # the notice, back to the main menu
    (($(rows) == before_rows)) || fail "a result was kept after '$1'"
}
# One circuit's readings: a chain of its own, the first opened with the key given; the loop's
# further settings stay those of loop_settings.
loop_settings=()
readings() {
    local kind=$1 first_key=$2 switch=$3 key
    shift 3
    control "wiring $kind" "${loop_settings[@]}"
    key=$first_key
    for hertz in "$@"; do
        open_frequency_screen "$switch"
        switch=""
        to_frequency "$hertz"
        measure || fail "the $kind reading at $hertz Hz ended in: $(tail -n 1 "$work/program.err")"
        keep_and_record "$key"
        echo "$kind $hertz $(grep -v '^//' "$work/lab/autosave.dat" | awk -F'\t' 'NF >= 4' | tail -n 1)" >>"$work/recorded"
        key=Home
    done
}

# 2. Calibration, then series and parallel readings across the range, resonance included.
open_frequency_screen
calibrate "the loop as it is"
press Escape 1  # the frequency screen, back to the main menu
readings series "" "" 50 150 232 300 450
readings parallel End switch 50 150 232 300 450

# 3. The source removed between two readings: the unplugged card's notice; put back, the next
# reading opens it again.
pactl unload-module "$in_module"
open_frequency_screen switch
expect_notice "звуковая карта отключена"
load_input
pactl set-default-source lab_in
control "wiring series"
open_frequency_screen
measure || fail "the card put back was not opened again: $(tail -n 1 "$work/program.err")"
press Escape 1  # the prompt: the data dropped

# 4. The source removed while a reading waits for its frames.
control "wiring series" "stall 1"
open_frequency_screen
before_notices=$(notices)
press Return 1
pactl unload-module "$in_module"
noticed() { (($(notices) > before_notices)); }
wait_for 10 noticed || fail "no notice after the source went away during a reading"
grep -q "звуковая карта отключена" <(tail -n 1 "$work/program.err") || fail "not the unplugged card's notice: $(tail -n 1 "$work/program.err")"
press Return 1
load_input
pactl set-default-source lab_in
control "wiring series"

# 5. A loop 300 ms slower: a new calibration measures it, readings wait for it.
open_frequency_screen
calibrate "with 300 ms more" "delay-ms 300"
latency=$(awk '/^latency-ms/ { print $2 }' "$work/lab/soundcard.cal")
python3 -c "import sys; sys.exit(0 if 300 <= $latency <= 500 else 1)" || fail "the slow loop measured $latency ms"
press Escape 1
loop_settings=("delay-ms 300")
readings series End "" 232 300
readings parallel End switch 232

# 6. A path that grew slower than the calibration measured: the reading hears the old frequency.
control "wiring series" "delay-ms 1400"
sleep 1
open_frequency_screen switch
to_frequency 240
expect_notice "вход 1 не слышит генератор карты"

stop_program
mv "$work/lab/autosave.dat" "$work/session.dat"

# 7. The named device, with the same calibration (the device has one name).
control "wiring series" "delay-ms 0"
start_program "--sound-card=LabIn"
enter_until_quickly capturing || fail "the named device was not opened: $(tail -n 2 "$work/program.err")"
sleep 4
frequency=200
control "wiring series"
open_frequency_screen
measure || fail "no reading on the named device: $(tail -n 2 "$work/program.err")"
keep_and_record ""
echo "series-named 200 $(grep -v '^//' "$work/lab/autosave.dat" | awk -F'\t' 'NF >= 4' | tail -n 1)" >>"$work/recorded"
stop_program

# The recorded values against the circuits' truth: ratio within 0.5 %, phase within the
# automatic fit's own error (up to about 2 degrees, as with the unit).
python3 - "$loop" "$work/recorded" <<'PY' || fail "recorded values off the truth"
import subprocess, sys
loop, path = sys.argv[1], sys.argv[2]
bad = 0
print("sound_card_pulse: circuit, Hz, recorded Hz, truth ratio, recorded, error %, truth phase, recorded, error deg")
for line in open(path):
    kind, hertz, *fields = line.split()
    frequency, ratio, phase = (float(v) for v in fields[-3:])
    circuit = "parallel" if kind.startswith("parallel") else "series"
    truth = subprocess.run([loop, "--truth", circuit, hertz], capture_output=True, text=True).stdout.split()
    want_ratio, want_phase = float(truth[1]), float(truth[2])
    ratio_error = (ratio / want_ratio - 1) * 100
    phase_error = (phase - want_phase + 180) % 360 - 180
    ok = abs(ratio_error) < 0.5 and abs(phase_error) < 2.5 and abs(frequency / float(hertz) - 1) < 0.005
    bad += not ok
    print("sound_card_pulse: %-13s %5s %8.3f %10.5f %10.5f %7.3f %9.3f %9.3f %6.2f %s"
          % (kind, hertz, frequency, want_ratio, ratio, ratio_error, want_phase, phase, phase_error, "" if ok else "OFF"))
sys.exit(1 if bad else 0)
PY
echo "sound_card_pulse: notices: $(sort -u "$work/program.err" | tr '\n' ';')"
