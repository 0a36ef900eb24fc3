#!/usr/bin/env bash
# Measures the SDL2 backend under Xvfb, by hand (not part of the test suite):
#   - the time from process start to the first frame on the screen, and to the first frame with
#     a picture in it (the first present is black; goal < 200 ms),
#   - for resonance, the CPU of every thread over 10 s at the greeting, the main menu, the exit
#     dialog, the frequency screen and the flashing prompt after a result plot (goals: as a bare
#     SDL2 window waiting for events in the key waits, at most 0.3 % at the flashing prompt),
#     and the same for the floor: bench/bare_sdl2_window.c, a window with the program's hints,
#     renderer and texture that shows one picture and then waits for events (its start-up is
#     measured as the program's);
#   - for another program, the CPU while it waits for a key for 10 s after SETTLE_S.
# Usage: bench/measure_sdl2.sh [program] [runs]
#   program: default build/resonance if it exists, else build/tests/smoke/key_probe.
#   SETTLE_S (default 3): seconds to let a program other than resonance reach its key wait.
#   SDL_AUDIODRIVER (default dummy): set it empty to run without any sound device.
#   BARE_SOURCE (default bench/bare_sdl2_window.c): the floor's source.
set -uo pipefail
cd "$(dirname "$0")/.."

program=${1:-}
if [[ -z "$program" ]]; then
    if [[ -x build/resonance ]]; then program=build/resonance; else program=build/tests/smoke/key_probe; fi
fi
runs=${2:-5}
settle=${SETTLE_S:-3}
[[ -x "$program" ]] || { echo "no program $program: build it first (cmake --build --preset release)" >&2; exit 1; }
for tool in Xvfb xdotool; do command -v "$tool" >/dev/null || { echo "missing $tool" >&2; exit 1; }; done

source tests/support/xvfb.sh
pid=""
start_session pid
start_xvfb || { echo "Xvfb did not start" >&2; exit 1; }
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER-dummy}
export RESONANCE_TRACE_FIRST_FRAME=1

cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
hz=$(getconf CLK_TCK)

echo "program: $program   display: $DISPLAY 1280x1024x24   audio driver: ${SDL_AUDIODRIVER:-none}"
summary() { sort -n | awk -v what="$1" '{v[NR]=$1} END {printf "%s: median %.1f ms, min %.1f, max %.1f (goal < 200 ms)\n", what, v[int((NR+1)/2)], v[1], v[NR]}'; }
# startup_runs PROGRAM RUNS: starts it RUNS times and reports the times to its first frame and
# its first picture; the last run is left running, its id in pid.
startup_runs() {
    local subject=$1 count=$2 run start_us frame_us picture_us ms picture_ms frames=() pictures=()
    for run in $(seq "$count"); do
        : >"$work/err"
        start_us=$(($(date +%s%N) / 1000))
        "$subject" >/dev/null 2>"$work/err" </dev/null &
        pid=$!
        for _ in $(seq 200); do grep -q '^first-picture-epoch-us' "$work/err" && break; sleep 0.05; done
        frame_us=$(awk '/^first-frame-epoch-us/ {print $2; exit}' "$work/err")
        picture_us=$(awk '/^first-picture-epoch-us/ {print $2; exit}' "$work/err")
        [[ -n "$frame_us" ]] || { echo "run $run: no first frame reported" >&2; cat "$work/err" >&2; return 1; }
        ms=$(awk -v a="$frame_us" -v b="$start_us" 'BEGIN {printf "%.1f", (a - b) / 1000}')
        picture_ms=n/a
        [[ -n "$picture_us" ]] && picture_ms=$(awk -v a="$picture_us" -v b="$start_us" 'BEGIN {printf "%.1f", (a - b) / 1000}')
        frames+=("$ms")
        [[ -n "$picture_us" ]] && pictures+=("$picture_ms")
        echo "run $run: first frame after $ms ms, first picture after $picture_ms ms"
        if [[ $run -lt $count ]]; then
            kill -TERM "$pid"; wait "$pid" 2>/dev/null; pid=""
        fi
    done
    printf '%s\n' "${frames[@]}" | summary "first frame"
    [[ ${#pictures[@]} -gt 0 ]] && printf '%s\n' "${pictures[@]}" | summary "first picture"
    return 0
}
startup_runs "$program" "$runs" || exit 1

# Ticks of every thread of a process, one "name ticks" line per thread.
thread_ticks() {
    for stat in /proc/"$1"/task/*/stat; do
        awk '{match($0, /\(.*\)/); name = substr($0, RSTART + 1, RLENGTH - 2); $0 = substr($0, RLENGTH + RSTART + 1);
              gsub(/ /, "_", name); print FILENAME, name, $12 + $13}' "$stat"
    done
}
# CPU of every thread of the process over 10 s, as one line.
measure() {
    local label=$1 before after
    before=$(thread_ticks "$pid")
    sleep 10
    after=$(thread_ticks "$pid")
    join <(echo "$before" | sort) <(echo "$after" | sort) | awk -v hz="$hz" -v label="$label" '
        { t = $5 - $3; total += t; line = line sprintf(" %s %d", $2, t) }
        END { printf "%-18s 10 s: %3d ticks = %.2f %% of one core; per thread:%s\n", label, total, 100 * total / hz / 10, line }'
}

if [[ "$(basename "$program")" == resonance* ]]; then
    # The program of the last run is still at its greeting (started a few seconds ago).
    measure "greeting"
    xdotool key Return; sleep 3   # ends the greeting at its next note
    xdotool key Return; sleep 1   # ends the university screen after its tone
    xdotool key Return; sleep 3   # ends the title screen: the main menu
    measure "main menu"
    xdotool key Escape; sleep 2
    measure "exit dialog"
    xdotool key Return; sleep 1   # back to the menu
    xdotool key Return; sleep 1   # Experiment: the circuit kind
    xdotool key Return; sleep 2   # the frequency screen
    measure "frequency screen"
    xdotool key Return; sleep 5   # the measurement, its result plot, then the flashing prompt
    measure "flashing prompt"
    kill -TERM "$pid"; wait "$pid"; echo "exit code after quit: $?"; pid=""
    if command -v cc >/dev/null; then
        # shellcheck disable=SC2046
        if cc -O2 -o "$work/bare" "${BARE_SOURCE:-bench/bare_sdl2_window.c}" $(sdl2-config --cflags --libs); then
            echo "the floor: ${BARE_SOURCE:-bench/bare_sdl2_window.c}"
            startup_runs "$work/bare" "$runs" || echo "the floor reports no frames: its CPU only"
            sleep 3; measure "bare SDL2 window"; kill -TERM "$pid"; wait "$pid"; pid=""
        fi
    fi
    exit 0
fi

sleep "$settle"
before=$(cpu_ticks "$pid")
sleep 10
after=$(cpu_ticks "$pid")
awk -v t=$((after - before)) -v hz="$hz" -v keys="${KEYS:-none}" 'BEGIN {printf "waiting for a key (after keys: %s), 10 s: %d ticks = %.2f %% of one core (goal < 1 %%)\n", keys, t, 100 * t / hz / 10}'
threads=$(ls "/proc/$pid/task" | wc -l)
echo "threads: $threads"
kill -TERM "$pid"; wait "$pid"; echo "exit code after quit: $?"; pid=""
