#!/usr/bin/env bash
# Measures the SDL2 backend under Xvfb, by hand (not part of the test suite):
#   - the time from process start to the first frame on the screen (goal < 200 ms),
#   - the CPU used while the program waits for a key for 10 s (goal < 1 % of one core); the
#     program sits where it is after SETTLE_S (resonance: its welcome screen, melody and key polls).
# Usage: bench/measure_sdl2.sh [program] [runs]
#   program: default build/resonance if it exists, else build/tests/smoke/key_probe.
#   SETTLE_S (default 3): seconds to let the program reach its key wait before measuring CPU.
#   SDL_AUDIODRIVER (default dummy): set it empty to run without any sound device.
#   KEYS (default for resonance: "Return Return Return", which reaches the main menu): keys typed
#     with xdotool, 3 s apart, before the CPU measurement; the measurement then sees the program
#     in a plain key wait rather than playing its opening melodies.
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

work=$(mktemp -d)
xvfb_pid=""
pid=""
cleanup() {
    [[ -n "$pid" ]] && kill "$pid" 2>/dev/null
    [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

source tests/support/xvfb.sh
start_xvfb "$work" || { echo "Xvfb did not start" >&2; exit 1; }
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER-dummy}
export RESONANCE_TRACE_FIRST_FRAME=1

cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
hz=$(getconf CLK_TCK)

echo "program: $program   display: $DISPLAY 1280x1024x24   audio driver: ${SDL_AUDIODRIVER:-none}"
frames=()
for run in $(seq "$runs"); do
    start_us=$(($(date +%s%N) / 1000))
    "$program" >/dev/null 2>"$work/err" </dev/null &
    pid=$!
    for _ in $(seq 200); do grep -q '^first-frame-epoch-us' "$work/err" && break; sleep 0.05; done
    frame_us=$(awk '/^first-frame-epoch-us/ {print $2; exit}' "$work/err")
    [[ -n "$frame_us" ]] || { echo "run $run: no first frame reported" >&2; cat "$work/err" >&2; exit 1; }
    ms=$(awk -v a="$frame_us" -v b="$start_us" 'BEGIN {printf "%.1f", (a - b) / 1000}')
    frames+=("$ms")
    echo "run $run: first frame after $ms ms"
    if [[ $run -lt $runs ]]; then
        kill -TERM "$pid"; wait "$pid" 2>/dev/null; pid=""
    fi
done
printf '%s\n' "${frames[@]}" | sort -n | awk '{v[NR]=$1} END {printf "first frame: median %.1f ms, min %.1f, max %.1f (goal < 200 ms)\n", v[int((NR+1)/2)], v[1], v[NR]}'

if [[ -z "${KEYS+set}" && "$(basename "$program")" == resonance* ]]; then KEYS="Return Return Return"; fi
for key in ${KEYS:-}; do sleep 3; xdotool key "$key"; done
sleep "$settle"
before=$(cpu_ticks "$pid")
sleep 10
after=$(cpu_ticks "$pid")
awk -v t=$((after - before)) -v hz="$hz" -v keys="${KEYS:-none}" 'BEGIN {printf "waiting for a key (after keys: %s), 10 s: %d ticks = %.2f %% of one core (goal < 1 %%)\n", keys, t, 100 * t / hz / 10}'
threads=$(ls "/proc/$pid/task" | wc -l)
echo "threads: $threads"
kill -TERM "$pid"; wait "$pid"; echo "exit code after quit: $?"; pid=""
