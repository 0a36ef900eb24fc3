#!/usr/bin/env bash
# Records the program's audio stream under Xvfb with SDL's disk audio driver, by hand (not part
# of the test suite), and analyses it with bench/analyse_audio.py: the greeting (one pass), the
# growing university name, the title melody, and two measurement result plots in Simulation.
# With SDL_AUDIODRIVER=pulseaudio it records the monitor of the sound server's default sink
# instead (parec; PULSE_SERVER may name a private server), and the analysis also reports how
# late each episode starts against the program's own time stamps.
# Usage: bench/record_audio.sh [program] [recording.raw]
#   program: default build/resonance.
#   TITLE_S (default 48): seconds the title melody plays; one pass takes about 46 s.
#   SDL_DISKAUDIODELAY (default 11): milliseconds the disk driver sleeps per buffer of 512
#     frames (10.7 ms of sound); 10 runs the stream ahead of the clock, so that tones come late,
#     11 about 3 % behind it. The analysis reports how far the recording ran from real time.
set -uo pipefail
cd "$(dirname "$0")/.."

program=$(realpath "${1:-build/resonance}")
[[ -x "$program" ]] || { echo "no program $program: build it first" >&2; exit 1; }
for tool in Xvfb xdotool python3; do command -v "$tool" >/dev/null || { echo "missing $tool" >&2; exit 1; }; done

source tests/support/xvfb.sh
pid=""
reader_pid=""
start_session pid reader_pid
recording=$(realpath -m "${2:-$work/audio.raw}")
start_xvfb || { echo "Xvfb did not start" >&2; exit 1; }
analysis=()
if [[ "${SDL_AUDIODRIVER:-}" == pulseaudio ]]; then
    command -v parec >/dev/null || { echo "missing parec" >&2; exit 1; }
    # The sink's monitor runs on the server's clock, silence included, from its first sample.
    rec_epoch_us=$(($(date +%s%N) / 1000))
    parec --device=@DEFAULT_MONITOR@ --format=float32le --rate=48000 --channels=1 --latency-msec=5 >"$recording" &
    reader_pid=$!
    export RESONANCE_TRACE_TONES="$work/tones"
    analysis=(--tones "$work/tones" --recording-epoch-us "$rec_epoch_us")
    sleep 0.5
else
    # The program closes the device after a second of silence and opens it again, and the driver
    # then starts its file anew: it writes into a pipe, whose every opening is appended here.
    mkfifo "$work/stream"
    : >"$recording"
    (while [[ ! -e "$work/done" ]]; do cat "$work/stream" >>"$recording"; done) &
    reader_pid=$!
    export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/stream" SDL_DISKAUDIODELAY=${SDL_DISKAUDIODELAY:-11}
fi

(cd "$work" && exec "$program" >"$work/out" 2>"$work/err") &
pid=$!
window=$(timeout 20 xdotool search --sync --onlyvisible --pid "$pid" 2>/dev/null | head -n1)
[[ -n "$window" ]] || { echo "no window: $(cat "$work/err")" >&2; exit 1; }
start_ns=$(date +%s%N)
key() { sleep "$1"; xdotool key "$2"; }

key 6.0 Return    # in the pause after the first pass of the greeting: the melody starts again
key 0.5 Return    # during its first note: the greeting ends
key 4.0 Return    # after the university's growth and closing tone: ends that screen
key "${TITLE_S:-48}" Return  # ends the title screen: the main menu
key 1.0 Return    # Experiment
key 1.0 Return    # the circuit kind
key 1.0 Return    # the frequency: the measurement and its result plot
key 4.0 Return    # keep
key 1.0 Return
key 1.0 Return
key 1.0 Return    # the second result plot
sleep 4
wall_ns=$(($(date +%s%N) - start_ns))
kill -TERM "$pid"; wait "$pid" 2>/dev/null; pid=""
touch "$work/done"
if [[ ${#analysis[@]} -gt 0 ]]; then
    sleep 0.5
    kill "$reader_pid"
else
    timeout 1 sh -c ': >"$1"' sh "$work/stream"  # ends a reader waiting for the next opening
fi
wait "$reader_pid"
python3 bench/analyse_audio.py "$recording" --wall-seconds "$(awk -v n="$wall_ns" 'BEGIN {print n / 1e9}')" "${analysis[@]}"
