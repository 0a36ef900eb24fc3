#!/usr/bin/env bash
# Replays with the real window and real keys (Xvfb, xdotool) what a student does that used to
# lose results, and prints for each case which results files hold the recorded results
# afterwards. By hand, not part of the test suite; run it against two builds to compare them.
# Usage: bench/replay_results_kept.sh [build-dir]   (default build; needs resonance in it)
set -uo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:-build}" && pwd)
program=$build/resonance
[[ -x "$program" ]] || { echo "no program $program: build it first" >&2; exit 1; }
for tool in Xvfb xdotool; do command -v "$tool" >/dev/null || { echo "missing $tool" >&2; exit 1; }; done

work=$(mktemp -d)
xvfb_pid=""
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill -KILL "$p" 2>/dev/null; done
    [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
    chmod -R u+w "$work" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
source tests/support/xvfb.sh
start_xvfb "$work" || { echo "Xvfb did not start" >&2; exit 1; }
export SDL_AUDIODRIVER=dummy

# Starts the program in a folder and takes it to the main menu: sets pid and window.
start() { # folder [options]
    local folder=$1
    shift
    # shellcheck disable=SC2086
    (cd "$folder" && exec $program "$@") >"$work/out" 2>"$work/err" &
    pid=$!
    pids+=("$pid")
    window=$(timeout 20 xdotool search --sync --onlyvisible --pid "$pid" 2>/dev/null | head -n1)
    [[ -n "$window" ]] || { echo "no window: $(cat "$work/err")" >&2; exit 1; }
    sleep 1
    key Return 3 # the greeting, after its note
    key Return 1 # the university name
    key Return 3 # the title screen: the main menu
}
# Real key events (XTEST) go to the window under the pointer: the one named by $window is raised
# and pointed at first.
key() { # key [seconds to wait after it]
    xdotool windowraise "$window" 2>/dev/null
    eval "$(xdotool getwindowgeometry --shell "$window")"
    xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2))
    xdotool key "$1"
    sleep "${2:-0.4}"
}
# Any notice the program shows at its start ("files are in ...", "another copy ...") takes a key.
dismiss_notice() { key space 1; }
# From the main menu (highlight on Experiment): a measurement kept, processed automatically and
# recorded; END opens a new chain where the program asks. Ends on the main menu, on Experiment.
record() { # [Home|End]
    key Return 1; key Return 1          # Experiment, the circuit kind
    key Return 4; key Return 1          # the frequency: the measurement and its plot; keep it
    key Down; key Return 4              # Processing: the plot again
    key Return 1; key Return 1          # automatic, its help
    key Return 1                        # the results: record
    [[ -n "${1:-}" ]] && key "$1" 1     # the chain question
    key space 1                         # the recorded message
    key Up
}
# ESC until the program has ended: the main menu, the exit dialog, the closing title screen.
quit() {
    for _ in 1 2 3 4 5 6 7 8; do
        kill -0 "$pid" 2>/dev/null || break
        key Escape 2
    done
    kill -0 "$pid" 2>/dev/null && { echo "the program did not end; killed" >&2; kill -KILL "$pid"; }
    wait "$pid" 2>/dev/null
}
# Which results files of the folder hold a record at the frequency, as "name(count)".
holding() { # folder
    local found=""
    for f in "$1"/*.dat; do
        [[ -f "$f" ]] || continue
        found+=" $(basename "$f")($(sed -n 's/^ *\([0-9][0-9]*\)\r*$/\1/p' "$f" | head -n1))"
    done
    echo "${found:- none}"
}

echo "program: $program"

# 1. Loading a file after recording: where is the recorded result?
lab=$work/load && mkdir -p "$lab"
printf '  1\r\n\t1\t5\t300.000000\t0.500000\t-10.000000\r\n' >"$lab/other.dat"
start "$lab"
record
key Down; key Down; key Return 2     # Analysis
key F2 1; key Down; key Down; key Return 2 # load: the second listed file (other.dat after autosave.dat)
quit
echo "1. record one, load another file -> files:$(holding "$lab")"

# 2. Two copies in one folder: which file each would autosave to, and what the second says.
lab=$work/copies && mkdir -p "$lab"
start "$lab"; first=$pid; firstWindow=$window
start "$lab"
title=$(xprop -id "$window" _NET_WM_NAME 2>/dev/null | sed 's/.*= //')
quit
window=$firstWindow; pid=$first; quit
echo "2. a second copy in the folder -> its title: $title; files: $(cd "$lab" && ls -A | tr '\n' ' ')"

# 6. Started in a folder that cannot be written (as an unprivileged user: root writes anywhere).
home=$work/home && mkdir -p "$home"
lab=$work/readonly && mkdir -p "$lab" && chmod a-w "$lab"
as=()
if [[ $(id -u) -eq 0 ]]; then
    chown 65534:65534 "$home" && chmod 755 "$work" && as=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi
program_real=$program
program="${as[*]} $program_real"
HOME=$home start "$lab"
program=$program_real
quit
echo "6. started in a read-only folder -> there: $(ls -A "$lab" | tr '\n' ' '); in ~/Resonance: $(ls -A "$home/Resonance" 2>/dev/null | tr '\n' ' ')"
